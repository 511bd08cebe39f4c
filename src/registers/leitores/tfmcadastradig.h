#pragma once
// "Cadastra digital": captures a fingerprint template on the workstation's
// scanner, verifies it with a second reading, and hands it to the employee
// window.  Created once at start-up and shown whenever a finger is added.

#include "platform/leitordigital.h"

#include <QByteArray>
#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

namespace kelvo {

struct TemposCadastraDig
{
    int pausaAntesDeVerificar = 500; // ms between "Capturado..." and "Verificando..."
};

class TfmCadastraDig : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCadastraDig(QWidget *parent = nullptr, TemposCadastraDig tempos = {});
    ~TfmCadastraDig() override;

    // The template of the last verified capture, as bytes.
    QByteArray modelo() const { return m_modelo; }
    // The template as stored: two upper-case hexadecimal digits per byte.
    static QString modeloEmHexadecimal(const QByteArray &modelo);

    bool capturando() const;
    QString situacao() const;

    QPushButton *btCapturar = nullptr;
    QPushButton *btSalvar = nullptr;
    QPushButton *btCancelar = nullptr;

    // Starts a capture (the "Capturar" button); false while one runs.
    bool capturar();

    plataforma::LeitorDigital &leitor() { return m_leitor; }

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void capturaConcluida(bool capturou, const QByteArray &modelo, const QString &erro);
    void verifica();
    void verificacaoConcluida(bool confere, const QString &erro);
    void mostraImagem(const QImage &imagem);
    void andamento(int feitas, int total, const QString &aviso);
    void mostraSituacao(const QString &texto);
    void informaFalha(const QString &erro);
    void marcaPainelSemImagem(QLabel *painel, const QString &texto);

    TemposCadastraDig m_tempos;
    plataforma::LeitorDigital m_leitor;
    QTimer m_pausa;
    QLabel *m_painelCaptura = nullptr;
    QLabel *m_painelVerificacao = nullptr;
    QLabel *m_painelAtual = nullptr;
    QLabel *m_situacao = nullptr;
    QByteArray m_capturado; // captured, not yet verified
    QByteArray m_modelo;    // verified
};

// The capture window created at start-up; null before (and in tests that make their own).
TfmCadastraDig *FmCadastraDig();
void definirFmCadastraDig(TfmCadastraDig *janela);

} // namespace kelvo
