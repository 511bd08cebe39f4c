/*
 * Builds the technician's REP2 diagnostic dialog and ties each button to one command of its own
 * MotorREP2. A click runs the button's action only while the engine is idle. The action checks the
 * typed fields first and returns true when the engine took the command; the buttons then stay
 * disabled until the engine emits terminou. Reply lines, send trace and situation text reach the
 * panes and labels as engine signals. The template file list is rebuilt whenever the engine saves
 * a template, keeping the ticks already set.
 */
#include "device/gen2/diagnosticorep2.h"

#include "data/interacao.h"
#include "data/sistema.h"
#include "device/common/retorno.h"
#include "device/gen2/protocolo2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// A typed field the command cannot take: its message, and the command is not
// started.  The engine checks again but never opens a window itself.
bool recusa(const QString &texto)
{
    // The rep2::verifica* helpers give empty text for an acceptable field, so empty means the
    // caller goes on; any other text goes to erro() and counts as a refusal.
    if (texto.isEmpty())
        return false;
    erro(texto);
    return true;
}

} // namespace

TfREP2Diagnostico::TfREP2Diagnostico(const TParametrosComunicacao &p, QWidget *parent,
                                     const TemposREP2 &tempos)
    : QDialog(parent), m_p(p), m_motor(new MotorREP2(tempos, this))
{
    // The port number is appended to the title, so port 3 reads "Diagnóstico REP2 - COM3".
    setWindowTitle(QStringLiteral("Diagnóstico REP2 - COM") + QString::number(p.PortaSerial));

    auto *campos = new QGridLayout;
    int linha = 0;
    // Captures linha by reference, so each call puts the label in column 0 and the editor in
    // column 1 of the next free row.
    const auto campo = [&](const QString &rotulo, QLineEdit *edit) {
        campos->addWidget(new QLabel(rotulo, this), linha, 0);
        campos->addWidget(edit, linha, 1);
        ++linha;
    };
    m_matricula = new QLineEdit(this);
    // The length caps only bound the typing; the content itself is checked by the rep2::verifica*
    // helpers when a button is pressed.
    m_matricula->setMaxLength(8);
    campo(QStringLiteral("Nº Matrícula"), m_matricula);
    m_dedo = new QLineEdit(this);
    m_dedo->setMaxLength(1);
    campo(QStringLiteral("dedo"), m_dedo);
    m_senha = new QLineEdit(this);
    m_senha->setMaxLength(4);
    campo(QStringLiteral("Senha"), m_senha);
    // With no MT target set yet, the engine is given the program folder's mt.txt, so the label
    // below and the "Ler memória de trabalho" button start from the same name.
    if (m_motor->ultimoArquivoMT().isEmpty())
        m_motor->defineArquivoMT(PastaPrograma() + QStringLiteral("mt.txt"));
    m_arquivoMT = new QLabel(m_motor->ultimoArquivoMT(), this);
    m_arquivoMT->setObjectName(QStringLiteral("lbArquivoMT"));
    m_arquivoMT->setTextInteractionFlags(Qt::TextSelectableByMouse);
    campos->addWidget(new QLabel(QStringLiteral("Arquivo da MT"), this), linha, 0);
    campos->addWidget(m_arquivoMT, linha, 1);
    ++linha;
    m_atual = new QRadioButton(QStringLiteral("Atual"), this);
    auto *configuravel = new QRadioButton(QStringLiteral("Configurável"), this);
    m_atual->setChecked(true);
    m_dataHora = new QLineEdit(this);
    // Each 9 demands a digit, so the text keeps fixed positions: day at 0, month at 3, year at 6,
    // hour at 11, minute at 14, second at 17, the offsets the clock button cuts with mid().
    m_dataHora->setInputMask(QStringLiteral("99/99/9999 99:99:99;_"));
    // Prefilled in the same layout as the mask, so "Configurável" starts from the time the window
    // was opened.
    m_dataHora->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    auto *dh = new QHBoxLayout;
    dh->addWidget(m_atual);
    dh->addWidget(configuravel);
    dh->addWidget(m_dataHora);
    campos->addWidget(new QLabel(QStringLiteral("Data/Hora"), this), linha, 0);
    campos->addLayout(dh, linha, 1);
    ++linha;
    auto *debug = new QCheckBox(QStringLiteral("debug"), this);
    // The box starts from the engine's current flag; both boxes act on the engine at once, with or
    // without a conversation.
    debug->setChecked(m_motor->debug());
    connect(debug, &QCheckBox::toggled, m_motor, &MotorREP2::defineDebug);
    auto *bytes = new QCheckBox(QStringLiteral("Mostrar bytes de entrada"), this);
    connect(bytes, &QCheckBox::toggled, m_motor, &MotorREP2::defineMostrarBytes);
    campos->addWidget(debug, linha, 0);
    campos->addWidget(bytes, linha, 1);

    m_templates = new QListWidget(this);
    m_templates->setObjectName(QStringLiteral("listaTemplates"));
    // Filled before the signal is connected so the list is not empty before the first template is
    // read.
    recarregaArquivosTemplate();
    connect(m_motor, &MotorREP2::arquivosTemplateAlterados, this,
            &TfREP2Diagnostico::recarregaArquivosTemplate);

    auto *grade = new QGridLayout;
    // Each action returns true only when the engine took a command; false leaves every button
    // enabled.
    const QList<QPushButton *> bs = {
        novoBotao(QStringLiteral("btStatus"), QStringLiteral("Status"),
                  [this] { return m_motor->StatusManutencao(m_p); }),
        novoBotao(QStringLiteral("btDataHora"), QStringLiteral("Acertar data/hora"),
                  [this] {
                      // "Atual" reads the clock at the moment of the click, not the time prefilled
                      // in the field.
                      const QString t =
                          m_atual->isChecked()
                              ? QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                              : m_dataHora->text();
                      // Cuts the text at the mask's fixed offsets into six fields; the engine's
                      // montaDataHora decides whether they form a valid moment.
                      return m_motor->AcertaDataHora(m_p, t.mid(0, 2), t.mid(3, 2), t.mid(6, 4), t.mid(11, 2),
                                                     t.mid(14, 2), t.mid(17, 2));
                  }),
        novoBotao(QStringLiteral("btRecebeEmpregador"), QStringLiteral("Receber empregador"),
                  [this] { return m_motor->RecebeEmpregador(m_p); }),
        novoBotao(QStringLiteral("btLeituraMT"), QStringLiteral("Ler memória de trabalho"),
                  [this] { return m_motor->LeituraMTManutencao(m_p); }),
        novoBotao(QStringLiteral("btSenha"), QStringLiteral("Enviar Senha"),
                  [this] {
                      // The password is checked here so a bad one shows its message and no
                      // conversation starts.
                      if (recusa(rep2::verificaSenha(m_senha->text())))
                          return false;
                      return m_motor->EnviaSenha(m_p, m_senha->text());
                  }),
        novoBotao(QStringLiteral("btIniciaMT"), QStringLiteral("Iniciar MT"),
                  [this] {
                      // Declining the prompt returns false, so nothing is sent and the buttons
                      // stay enabled.
                      if (!pergunta(QStringLiteral(
                              "Este processo demora aproximadamente 20 segundos. Deseja prosseguir?")))
                          return false;
                      return m_motor->IniciaMT(m_p);
                  }),
        novoBotao(QStringLiteral("btIniciaMRP"), QStringLiteral("Iniciar MRP"),
                  [this] {
                      // Both commands that wipe device memory ask through perguntaPadraoNao, the
                      // MT start through pergunta.
                      if (!perguntaPadraoNao(QStringLiteral(
                              "A memória de registro de ponto do REP será iniciada. Deseja prosseguir?")))
                          return false;
                      return m_motor->IniciaMRP(m_p);
                  }),
        novoBotao(QStringLiteral("btLeTemplate"), QStringLiteral("Ler template"),
                  [this] {
                      // The || stops at the first refusal, so only one message shows when both
                      // fields are wrong.
                      if (recusa(rep2::verificaMatricula(m_matricula->text())) ||
                          recusa(rep2::verificaDedo(m_dedo->text())))
                          return false;
                      return m_motor->LeTemplate(m_p, m_matricula->text(), m_dedo->text());
                  }),
        novoBotao(QStringLiteral("btGravaTemplate"), QStringLiteral("Cadastrar template"),
                  [this] { return gravaTemplateMarcado(); }),
        novoBotao(QStringLiteral("btContaTemplates"), QStringLiteral("Verifica templates"),
                  [this] {
                      // The matrícula is the only field this count request needs.
                      if (recusa(rep2::verificaMatricula(m_matricula->text())))
                          return false;
                      return m_motor->ContaTemplates(m_p, m_matricula->text());
                  }),
        novoBotao(QStringLiteral("btApagaTemplate"), QStringLiteral("Excluir template"),
                  [this] {
                      // Only the matrícula is checked; the engine's table turns the device's
                      // answer into the result text.
                      if (recusa(rep2::verificaMatricula(m_matricula->text())))
                          return false;
                      return m_motor->ApagaTemplatesMatricula(m_p, m_matricula->text());
                  }),
        novoBotao(QStringLiteral("btTemplatesDisponiveis"), QStringLiteral("Templates disponiveis"),
                  [this] { return m_motor->TemplatesDisponiveis(m_p); }),
        novoBotao(QStringLiteral("btApagaTodas"), QStringLiteral("Apagar TODAS templates"),
                  [this] {
                      if (!perguntaPadraoNao(
                              QStringLiteral("Todas as templates do REP serão apagadas. Deseja prosseguir?")))
                          return false;
                      return m_motor->ApagaTodasTemplates(m_p);
                  }),
        novoBotao(QStringLiteral("btListaTemplates"), QStringLiteral("Lista templates"),
                  [this] { return m_motor->ListaTemplates(m_p); }),
    };
    // "Empregador" page: sent as the fields stand, without the size checks.
    auto *empregador = new QGroupBox(QStringLiteral("Empregador"), this);
    // The page's fields go to EnviaEmpregadorManutencao, which builds the request without
    // verificaEmpregador.
    auto *fe = new QFormLayout(empregador);
    m_tipoEmpregador = new QComboBox(empregador);
    // The item index becomes the tipo argument: 0 for Pessoa Jurídica, 1 for Pessoa Física.
    m_tipoEmpregador->addItems({QStringLiteral("Pessoa Jurídica"), QStringLiteral("Pessoa Física")});
    m_nomeEmpregador = new QLineEdit(empregador);
    m_cpfCnpj = new QLineEdit(empregador);
    m_cei = new QLineEdit(empregador);
    m_local = new QLineEdit(empregador);
    fe->addRow(QStringLiteral("Tipo"), m_tipoEmpregador);
    fe->addRow(QStringLiteral("Nome"), m_nomeEmpregador);
    fe->addRow(QStringLiteral("CPF/CNPJ"), m_cpfCnpj);
    fe->addRow(QStringLiteral("CEI"), m_cei);
    fe->addRow(QStringLiteral("Local"), m_local);
    // Made through novoBotao, so this button is also in m_botoes and is disabled with the others
    // during a conversation.
    fe->addRow(novoBotao(QStringLiteral("btEnviaEmpregador"), QStringLiteral("Enviar"), [this] {
        return m_motor->EnviaEmpregadorManutencao(m_p, m_nomeEmpregador->text(), m_cpfCnpj->text(),
                                                  m_cei->text(), m_local->text(),
                                                  m_tipoEmpregador->currentIndex());
    }));

    // "Colaboradores" page.
    auto *colaboradores = new QGroupBox(QStringLiteral("Colaboradores"), this);
    auto *fc = new QFormLayout(colaboradores);
    m_ibutton = new QLineEdit(colaboradores);
    // Lengths bound the typing only: 6 for the ibutton code, 8 for the matrícula, 12 for the PIS,
    // 52 for the name.
    m_ibutton->setMaxLength(6);
    m_matColab = new QLineEdit(colaboradores);
    m_matColab->setMaxLength(8);
    m_pis = new QLineEdit(colaboradores);
    m_pis->setMaxLength(12);
    m_nomeColab = new QLineEdit(colaboradores);
    m_nomeColab->setMaxLength(52);
    m_acao = new QComboBox(colaboradores);
    // The index 0 to 2 is passed as acao; the engine sends nothing when letraAcao has no letter
    // for it.
    m_acao->addItems({QStringLiteral("Inclui"), QStringLiteral("Altera"), QStringLiteral("Exclui")});
    m_incrementarPis = new QCheckBox(QStringLiteral("Incrementar Pis"), colaboradores);
    fc->addRow(QStringLiteral("Ibutton"), m_ibutton);
    fc->addRow(QStringLiteral("Matrícula"), m_matColab);
    fc->addRow(QStringLiteral("PIS"), m_pis);
    fc->addRow(QStringLiteral("Nome"), m_nomeColab);
    // The action combo stands in the label column, beside the increment box.
    fc->addRow(m_acao, m_incrementarPis);
    fc->addRow(novoBotao(QStringLiteral("btEnviaFuncionario"), QStringLiteral("Enviar"),
                         [this] { return enviaColaborador(); }));

    // Two buttons per row: the 14 buttons of bs fill rows 0 to 6, index 13 landing at row 6,
    // column 1.
    for (int i = 0; i < bs.size(); ++i)
        grade->addWidget(bs[i], i / 2, i % 2);

    m_respostas = new QPlainTextEdit(this);
    m_respostas->setReadOnly(true);
    m_respostas->setObjectName(QStringLiteral("Memo1"));
    m_envio = new QPlainTextEdit(this);
    m_envio->setReadOnly(true);
    m_envio->setObjectName(QStringLiteral("Memo2"));
    m_resultado = new QLabel(this);
    m_resultado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_situacao = new QLabel(this);

    // The reply pane mirrors the engine's reply list: each added line is appended and each new
    // command's clear empties the pane.
    connect(m_motor, &MotorREP2::respostaAdicionada, m_respostas, &QPlainTextEdit::appendPlainText);
    connect(m_motor, &MotorREP2::respostasLimpas, m_respostas, &QPlainTextEdit::clear);
    connect(m_motor, &MotorREP2::envioRegistrado, m_envio, &QPlainTextEdit::appendPlainText);
    connect(m_motor, &MotorREP::situacaoAlterada, m_situacao, &QLabel::setText);
    // The only place the buttons come back on after a command the engine accepted.
    connect(m_motor, &MotorREP::terminou, this, &TfREP2Diagnostico::aoTerminar);

    auto *esquerda = new QVBoxLayout;
    esquerda->addLayout(campos);
    esquerda->addWidget(new QLabel(QStringLiteral("Arquivos de template"), this));
    esquerda->addWidget(m_templates);
    esquerda->addLayout(grade);
    auto *direita = new QVBoxLayout;
    direita->addWidget(new QLabel(QStringLiteral("Respostas"), this));
    direita->addWidget(m_respostas, 3);
    direita->addWidget(new QLabel(QStringLiteral("Envio"), this));
    direita->addWidget(m_envio, 2);
    direita->addWidget(m_situacao);
    direita->addWidget(m_resultado);
    auto *fechar = new QPushButton(QStringLiteral("Fechar"), this);
    // Fechar only rejects the dialog; it does not stop the engine.
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    direita->addWidget(fechar, 0, Qt::AlignRight);
    // Three columns with stretch 1, 1 and 2: fields and buttons, the employer and employee pages,
    // then the panes.
    auto *tudo = new QHBoxLayout(this);
    tudo->addLayout(esquerda, 1);
    auto *meio = new QVBoxLayout;
    meio->addWidget(empregador);
    meio->addWidget(colaboradores);
    meio->addStretch();
    tudo->addLayout(meio, 1);
    tudo->addLayout(direita, 2);
    resize(1200, 650);
}

QPushButton *TfREP2Diagnostico::novoBotao(const QString &nome, const QString &texto,
                                          const std::function<bool()> &acao)
{
    // Every command button goes through here, so the idle check and the enabling rule hold for all
    // of them.
    auto *b = new QPushButton(texto, this);
    b->setObjectName(nome);
    connect(b, &QPushButton::clicked, this, [this, acao] {
        // A click while a conversation runs does nothing, even if the button is still enabled.
        if (m_motor->emConversa())
            return;
        // The result label is cleared first, so a refused action leaves it empty rather than
        // showing the previous result.
        m_resultado->clear();
        // After an accepted command the buttons are disabled while the engine still reports a
        // conversation; aoTerminar enables them again.
        if (acao())
            habilita(!m_motor->emConversa());
    });
    // habilita walks this list, so only buttons made here are switched.
    m_botoes.append(b);
    return b;
}

void TfREP2Diagnostico::habilita(bool sim)
{
    for (QPushButton *b : std::as_const(m_botoes))
        b->setEnabled(sim);
}

void TfREP2Diagnostico::aoTerminar()
{
    // The label follows the engine, since a memory read may have used another target; the result
    // is what the conversation left in RetornoComunicacao.
    habilita(true);
    m_arquivoMT->setText(m_motor->ultimoArquivoMT());
    m_resultado->setText(QStringLiteral("Resultado: ") + RetornoComunicacao);
}

bool TfREP2Diagnostico::gravaTemplateMarcado()
{
    // Exactly one ticked file is accepted: none and several are both refused before the matrícula
    // is checked.
    QStringList marcados;
    for (int i = 0; i < m_templates->count(); ++i)
        if (m_templates->item(i)->checkState() == Qt::Checked)
            marcados << m_templates->item(i)->text();
    if (marcados.isEmpty()) {
        avisa(QStringLiteral("Selecione pelo menos 1 digital para enviar"));
        return false;
    }
    if (marcados.size() > 1) {
        avisa(QStringLiteral("Selecione somente 1 digital para enviar"));
        return false;
    }
    if (recusa(rep2::verificaMatricula(m_matricula->text())))
        return false;
    // Only the file name is passed; the engine looks for names that are not absolute in the
    // program folder.
    return m_motor->GravaTemplate(m_p, m_matricula->text(), marcados.first());
}

bool TfREP2Diagnostico::enviaColaborador()
{
    // On success both the PIS and the matrícula fields take the incremented values before sending,
    // so the fields show what was sent.
    if (m_incrementarPis->isChecked()) {
        const auto n = rep2::incrementaPis(m_pis->text());
        if (!n) {
            erro(QStringLiteral("PIS inválido: use até 12 dígitos numéricos"));
            return false;
        }
        m_pis->setText(n->pis);
        m_matColab->setText(n->matricula);
    }
    // The ibutton code and the name go upper-cased; the matrícula and the PIS go as typed.
    return m_motor->EnviaFuncionario(m_p, m_ibutton->text().toUpper(), m_matColab->text(), m_pis->text(),
                                     m_nomeColab->text().toUpper(), m_acao->currentIndex());
}

// Fills the employee page as a user would; incrementarPis only sets the tick, and the increment
// happens when Enviar runs.
void TfREP2Diagnostico::defineColaborador(const QString &ibutton, const QString &matricula,
                                          const QString &pis, const QString &nome, int acao,
                                          bool incrementarPis)
{
    m_ibutton->setText(ibutton);
    m_matColab->setText(matricula);
    m_pis->setText(pis);
    m_nomeColab->setText(nome);
    m_acao->setCurrentIndex(acao);
    m_incrementarPis->setChecked(incrementarPis);
}

QString TfREP2Diagnostico::pisDoColaborador() const
{
    // The field text as it stands, including any value written by the PIS increment.
    return m_pis->text();
}

QString TfREP2Diagnostico::matriculaDoColaborador() const
{
    // The field text as it stands, including a matrícula replaced by the PIS increment.
    return m_matColab->text();
}

QString TfREP2Diagnostico::arquivoMT() const
{
    // The label text, refreshed from the engine at the end of each conversation.
    return m_arquivoMT->text();
}

QStringList TfREP2Diagnostico::respostas() const
{
    // The engine's list, which each new command clears before sending.
    return m_motor->respostas();
}

QPushButton *TfREP2Diagnostico::botao(const QString &nome) const
{
    // Searches the dialog's children by object name; nullptr for a name no button carries.
    return findChild<QPushButton *>(nome);
}

void TfREP2Diagnostico::defineMatricula(const QString &m)
{
    m_matricula->setText(m);
}

void TfREP2Diagnostico::defineDedo(const QString &d)
{
    m_dedo->setText(d);
}

void TfREP2Diagnostico::defineSenha(const QString &s)
{
    m_senha->setText(s);
}

void TfREP2Diagnostico::marcaArquivoTemplate(const QString &nome, bool marcado)
{
    // Ticks or unticks every item with that exact text; nothing changes when no file has that
    // name.
    for (int i = 0; i < m_templates->count(); ++i)
        if (m_templates->item(i)->text() == nome)
            m_templates->item(i)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

void TfREP2Diagnostico::recarregaArquivosTemplate()
{
    // Ticked names are saved first, since clear() deletes the items that hold them.
    QStringList marcados;
    for (int i = 0; i < m_templates->count(); ++i)
        if (m_templates->item(i)->checkState() == Qt::Checked)
            marcados << m_templates->item(i)->text();
    m_templates->clear();
    // Rebuilt from the program folder's files in name order; a file no longer there loses its
    // tick, a new one starts unticked.
    for (const QString &nome : MotorREP2::arquivosTemplate()) {
        auto *item = new QListWidgetItem(nome, m_templates);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(marcados.contains(nome) ? Qt::Checked : Qt::Unchecked);
    }
}

void abrirDiagnosticoREP2(QWidget *parent, const TParametrosComunicacao &p)
{
    // Modal on the stack: the dialog and its engine, a child of it, are destroyed when exec()
    // returns.
    TfREP2Diagnostico d(p, parent);
    d.exec();
}

} // namespace kelvo
