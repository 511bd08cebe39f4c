#pragma once
// The one exchange window of every device flow: a thin modal dialog that
// mirrors an engine's caption, step title, status line and progress while a
// conversation runs.
//
// Close rule: while the conversation runs the window cannot be closed (Esc,
// the title bar's close, done()); every conversation ends on its own within
// the engines' bounds, and the window then closes itself.  So no engine is
// ever destroyed mid-conversation and no flow reads a half result.
//
//     TfREP janela(parent);                 // its own engine (TfREP2 likewise)
//     if (janela.Status(p)) janela.exec();  // ... RetornoComunicacao
//
//     mostraConversa(conversa, parent);     // over a runner (ConversaREP) or a flow
//
// Its colours are set as pairs (text and background together), so it reads
// the same in the default style and in a dark desktop theme.

#include "device/common/motor.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QProgressBar;

namespace kelvo {

class JanelaComunicacao : public QDialog
{
    Q_OBJECT
public:
    explicit JanelaComunicacao(QWidget *parent = nullptr);
    ~JanelaComunicacao() override;

    // Mirrors this engine's texts (an earlier engine is let go).
    void acompanha(MotorREP *motor);
    // While it returns true the window refuses to close.  Default: the
    // followed engine is in a conversation.  A flow of several engine
    // conversations sets it: the status line then shows no "Fim da
    // comunicação" of a step while the flow goes on.
    void defineEmAndamento(std::function<bool()> emAndamento);
    // The conversation is over: the window closes (when shown).
    void encerra();

    // Shows the window modally while the conversation runs; returns at once
    // when none does.
    int exec() override;

    // The followed engine's operations (false when none is followed or it is busy).
    bool Status(const TParametrosComunicacao &p) { return m_motor && m_motor->Status(p); }
    bool AcertaDataHora(const TParametrosComunicacao &p, const QString &dia, const QString &mes,
                        const QString &ano, const QString &hora, const QString &minuto,
                        const QString &segundo)
    {
        return m_motor && m_motor->AcertaDataHora(p, dia, mes, ano, hora, minuto, segundo);
    }
    bool EnviaFuncionario(const TParametrosComunicacao &p, const QString &codigo, const QString &matricula,
                          const QString &pis, const QString &nome, int acao)
    {
        return m_motor && m_motor->EnviaFuncionario(p, codigo, matricula, pis, nome, acao);
    }
    bool LeituraMT(const TParametrosComunicacao &p, const QString &arquivo)
    {
        return m_motor && m_motor->LeituraMT(p, arquivo);
    }
    bool EnviaEmpregador(const TParametrosComunicacao &p, const QString &nome, const QString &cpfcnpj,
                         const QString &cei, const QString &local, int tipo)
    {
        return m_motor && m_motor->EnviaEmpregador(p, nome, cpfcnpj, cei, local, tipo);
    }
    bool RecebeEmpregador(const TParametrosComunicacao &p) { return m_motor && m_motor->RecebeEmpregador(p); }

    QString textoLegenda() const;
    QString textoComando() const;
    QString textoStatus() const;
    bool emAndamento() const;

protected:
    void done(int r) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<MotorREP> m_motor;
    std::function<bool()> m_emAndamento;
    QLabel *m_legenda = nullptr;
    QLabel *m_comando = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progresso = nullptr;
};

// Shows the exchange window over a flow's conversation until it is over: the
// flow (ConversaREP, FluxoColetaAFD, ...) offers motor(), emAndamento() and
// the signals motorCriado(MotorREP *) and conversaEncerrada().
template <class Fluxo> int mostraConversa(Fluxo &fluxo, QWidget *parent)
{
    JanelaComunicacao janela(parent);
    janela.acompanha(fluxo.motor());
    QObject::connect(&fluxo, &Fluxo::motorCriado, &janela, &JanelaComunicacao::acompanha);
    QObject::connect(&fluxo, &Fluxo::conversaEncerrada, &janela, &JanelaComunicacao::encerra);
    janela.defineEmAndamento([&fluxo] { return fluxo.emAndamento(); });
    return janela.exec();
}

} // namespace kelvo
