#pragma once
// The four registers: companies, departments, REPs and employees.  Each is a
// T_FPai over its data-module dataset; the main window creates one, shows it
// modally and destroys it.

#include "registers/tfpai.h"

class QComboBox;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace kelvo {

class LeitoresColaborador;
class ModeloConsulta;

class TfEmpresa : public T_FPai
{
    Q_OBJECT
public:
    explicit TfEmpresa(QWidget *parent = nullptr);
    void incluir() override;
    QLineEdit *edRazaoSocial, *edCpfCnpj, *edCei, *edLocalTrabalho;
    QComboBox *cbTipoPessoa;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    bool m_verificando = false;
};

class TfDepto : public T_FPai
{
    Q_OBJECT
public:
    explicit TfDepto(QWidget *parent = nullptr);
    void incluir() override;
    QLineEdit *edNome, *edCodigoExporta;
};

class TfColetor : public T_FPai
{
    Q_OBJECT
public:
    // `portas`: entries (number, text) of the serial-port list; by default the
    // machine's ports through the platform layer.
    explicit TfColetor(QWidget *parent = nullptr);
    TfColetor(const QList<QPair<int, QString>> &portas, QWidget *parent = nullptr);
    QLineEdit *edDescricao, *edCodigo, *edIp, *edPortaIp, *edUrl;
    QComboBox *cbTipoComunicacao, *cbPortaSerial;
    QCheckBox *ckDinamica;
    QStackedWidget *pgConexao;

protected:
    void showEvent(QShowEvent *event) override;
    void estadoMudou() override;
};

class TfColaborador : public T_FPai
{
    Q_OBJECT
public:
    explicit TfColaborador(QWidget *parent = nullptr);
    ~TfColaborador() override;

    void incluir() override;
    void excluir() override;
    bool gravar() override;
    void localizar() override;
    void pesquisaTexto(const QString &texto) override;

    QLineEdit *edMatricula, *edCodigo, *edPis, *edProximidade, *edNome;
    QComboBox *cbDemitido, *cbEmpresa, *cbDepto;
    ModeloConsulta *qyEmpresas, *qyDeptos;

    // Places left for the identifier readers and the fingerprint list: the
    // reader buttons go beside "Código(ibutton)" and "Proximidade", the group
    // "Digitais" into areaDigitais (an empty layout until then).
    QHBoxLayout *areaLeitorIButton() const { return m_areaIButton; }
    QHBoxLayout *areaLeitorProximidade() const { return m_areaProximidade; }
    QVBoxLayout *areaDigitais() const { return m_areaDigitais; }
    // The reader buttons and the group "Digitais" placed there.
    LeitoresColaborador *leitores = nullptr;
    // Re-reads the company and department lists.
    void abreListas();

Q_SIGNALS:
    // The employee on display changed (creation, Incluir, a search, Excluir,
    // Gravar): the fingerprint list refills itself from here.
    void colaboradorExibido(int idcolaborador);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    void exibido();
    QHBoxLayout *m_areaIButton;
    QHBoxLayout *m_areaProximidade;
    QVBoxLayout *m_areaDigitais;
};

} // namespace kelvo
