/*
 * Builds the record windows for companies, departments, REPs and employees on top of the shared
 * record window. Each constructor lays out its fields in a grid on the body widget. It then binds
 * each field, with its label, to a column of the window's dataset, setting upper-casing, a key
 * filter and a maximum length as needed. Overrides place the focus on insert, check fields as they
 * are left, and reload data when the window shows. The employee window also adds the reader
 * controls and a signal that refills the fingerprint list whenever another employee is displayed.
 */
#include "registers/registros.h"

#include "registers/leitores/digitais.h"
#include "registers/leitores/leitorescolaborador.h"

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/modeloconsulta.h"
#include "data/regrascolaborador.h"
#include "data/textos.h"
#include "device/common/portasserial.h"
#include "registers/vinculo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo {

namespace {

QGridLayout *grade(QWidget *corpo)
{
    // Creating the grid with the body as parent installs it as that widget's layout, with the same
    // margins and spacing in every window.
    auto *g = new QGridLayout(corpo);
    g->setContentsMargins(16, 14, 16, 14);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(8);
    return g;
}

QLabel *rotulo(const QString &texto, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit *edit(const QString &nome, QWidget *pai)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    return e;
}

// maiusculas() alone gives upper case, no key filter and a length of 0.
OpcoesCampo maiusculas(FiltroTecla filtro = FiltroTecla::Livre, int tamanho = 0)
{
    OpcoesCampo o;
    o.maiusculas = true;
    o.filtro = filtro;
    o.tamanhoMaximo = tamanho;
    return o;
}

// Leaving a field by the user's own move (Tab, a click), not by another window
// taking the focus (a message box, the window losing activation).
bool saidaDoUsuario(QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
    // Other reasons, such as ActiveWindowFocusReason and PopupFocusReason, give false, so a
    // message box taking the focus does not count as leaving the field.
    return r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::MouseFocusReason ||
           r == Qt::ShortcutFocusReason || r == Qt::OtherFocusReason;
}

} // namespace

// ---------------------------------------------------------------- companies

TfEmpresa::TfEmpresa(QWidget *parent) : T_FPai(cadastroEmpresas(), parent)
{
    setObjectName(QStringLiteral("fEmpresa"));
    QWidget *c = corpo();
    QGridLayout *g = grade(c);
    edRazaoSocial = edit(QStringLiteral("edRazaoSocial"), c);
    cbTipoPessoa = new QComboBox(c);
    cbTipoPessoa->setObjectName(QStringLiteral("cbTipoPessoa"));
    edCpfCnpj = edit(QStringLiteral("edCpfCnpj"), c);
    edCei = edit(QStringLiteral("edCei"), c);
    edLocalTrabalho = edit(QStringLiteral("edLocalTrabalho"), c);

    int l = 0;
    // Each call puts the label in column 0 and the widget from column 1 across colunas columns,
    // then moves to the next row. The label is returned so the binding can be tied to it; for
    // example "Tipo de pessoa" is on row 1 and spans only column 1.
    auto linha = [&](const QString &texto, QWidget *w, int colunas = 3) {
        QLabel *r = rotulo(texto, c);
        g->addWidget(r, l, 0);
        g->addWidget(w, l, 1, 1, colunas);
        ++l;
        return r;
    };
    VinculoCampos *v = vinculo();
    v->liga(edRazaoSocial, QStringLiteral("razaosocial"), maiusculas(),
            linha(QStringLiteral("Nome da empresa"), edRazaoSocial));
    v->ligaLista(cbTipoPessoa, QStringLiteral("tipopessoafj"),
                 {{QStringLiteral("Pessoa Física"), QStringLiteral("F")},
                  {QStringLiteral("Pessoa Jurídica"), QStringLiteral("J")}},
                 linha(QStringLiteral("Tipo de pessoa"), cbTipoPessoa, 1));
    // CPF/CNPJ: digits and, for the alphanumeric CNPJ, the letters A-Z.
    v->liga(edCpfCnpj, QStringLiteral("cpfcnpj"), maiusculas(FiltroTecla::Alfanumerico),
            linha(QStringLiteral("CPF/CNPJ"), edCpfCnpj, 1));
    // CEI keeps its case, accepts only digits and has no length limit.
    v->liga(edCei, QStringLiteral("cei"), OpcoesCampo{false, FiltroTecla::Digitos, 0},
            linha(QStringLiteral("CEI"), edCei, 1));
    v->liga(edLocalTrabalho, QStringLiteral("localtrabalho"), maiusculas(),
            linha(QStringLiteral("Local de trabalho"), edLocalTrabalho));
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 2);
    // l is the row after the last field, so it takes the spare height and the fields stay at the
    // top.
    g->setRowStretch(l, 1);
    // Only the CPF/CNPJ field goes through eventFilter's check.
    edCpfCnpj->installEventFilter(this);
    resize(720, 360);
}

void TfEmpresa::incluir()
{
    T_FPai::incluir();
    if (dataset()->editando())
        edRazaoSocial->setFocus();
}

bool TfEmpresa::eventFilter(QObject *obj, QEvent *event)
{
    // m_verificando is set while the box is open, so focus moves during the box do not queue
    // another check.
    if (obj == edCpfCnpj && saidaDoUsuario(event) && !m_verificando) {
        // Checked once the focus has settled, so the message box does not
        // run inside the focus change.
        QTimer::singleShot(0, this, [this] {
            const QString t = edCpfCnpj->text();
            // Nothing is checked outside editing or on an empty field; a text that passes either
            // ValidaCPF or ValidaCNPJ is accepted.
            if (!dataset()->editando() || t.isEmpty() || ValidaCPF(t) || ValidaCNPJ(t))
                return;
            m_verificando = true;
            informa(QStringLiteral("CPF/CNPJ inválido!"));
            // The focus goes back to the field so the value can be corrected before moving on.
            edCpfCnpj->setFocus();
            m_verificando = false;
        });
    }
    return T_FPai::eventFilter(obj, event);
}

// -------------------------------------------------------------- departments

TfDepto::TfDepto(QWidget *parent) : T_FPai(cadastroDepartamentos(), parent)
{
    setObjectName(QStringLiteral("fDepto"));
    QWidget *c = corpo();
    QGridLayout *g = grade(c);
    edNome = edit(QStringLiteral("edNome"), c);
    edCodigoExporta = edit(QStringLiteral("edCodigoExporta"), c);
    QLabel *rNome = rotulo(QStringLiteral("Nome"), c);
    QLabel *rCodigo = rotulo(QStringLiteral("Código de exportação"), c);
    g->addWidget(rNome, 0, 0);
    g->addWidget(edNome, 0, 1);
    g->addWidget(rCodigo, 1, 0);
    g->addWidget(edCodigoExporta, 1, 1);
    vinculo()->liga(edNome, QStringLiteral("nomedepto"), maiusculas(), rNome);
    vinculo()->liga(edCodigoExporta, QStringLiteral("codigoexporta"), maiusculas(), rCodigo);
    // The export code is kept in the table but not shown.
    rCodigo->hide();
    edCodigoExporta->hide();
    g->setColumnStretch(1, 1);
    // Row 2, below the two fields, takes the spare height.
    g->setRowStretch(2, 1);
    resize(720, 260);
}

void TfDepto::incluir()
{
    T_FPai::incluir();
    if (dataset()->editando())
        edNome->setFocus();
}

// --------------------------------------------------------------------- REPs

namespace {
// Each port becomes a (number, description) pair for the port list.
QList<QPair<int, QString>> portasDaMaquina()
{
    QList<QPair<int, QString>> r;
    for (const plataforma::PortaSerial &p : listaPortasSeriais())
        r.append({p.numero, p.descricao()});
    return r;
}
} // namespace

// Delegates with the machine's own ports; the other constructor takes the list directly.
TfColetor::TfColetor(QWidget *parent) : TfColetor(portasDaMaquina(), parent) {}

TfColetor::TfColetor(const QList<QPair<int, QString>> &portas, QWidget *parent)
    : T_FPai(cadastroReps(), parent)
{
    setObjectName(QStringLiteral("fColetor"));
    QWidget *c = corpo();
    QGridLayout *g = grade(c);
    edDescricao = edit(QStringLiteral("edDescricao"), c);
    edCodigo = edit(QStringLiteral("edCodigo"), c);
    cbTipoComunicacao = new QComboBox(c);
    cbTipoComunicacao->setObjectName(QStringLiteral("cbTipoComunicacao"));
    VinculoCampos *v = vinculo();

    QLabel *r = rotulo(QStringLiteral("Descrição"), c);
    g->addWidget(r, 0, 0);
    g->addWidget(edDescricao, 0, 1, 1, 2);
    v->liga(edDescricao, QStringLiteral("descricao"), {}, r);
    r = rotulo(QStringLiteral("Código"), c);
    g->addWidget(r, 1, 0);
    g->addWidget(edCodigo, 1, 1, 1, 2);
    v->liga(edCodigo, QStringLiteral("codigocoletor"), {}, r);
    r = rotulo(QStringLiteral("Tipo de comunicação"), c);
    g->addWidget(r, 2, 0);
    g->addWidget(cbTipoComunicacao, 2, 1);
    v->ligaLista(
        cbTipoComunicacao, QStringLiteral("tipocomunicacao"),
        {{QStringLiteral("Serial"), QStringLiteral("S")}, {QStringLiteral("TCP/IP"), QStringLiteral("T")}},
        r);

    auto *grupo = new QGroupBox(QStringLiteral("Parâmetros de conexão"), c);
    grupo->setObjectName(QStringLiteral("gbConexao"));
    auto *lg = new QVBoxLayout(grupo);
    pgConexao = new QStackedWidget(grupo);
    pgConexao->setObjectName(QStringLiteral("pgConexao"));
    lg->addWidget(pgConexao);

    auto *pgSerial = new QWidget(pgConexao);
    pgSerial->setObjectName(QStringLiteral("tsSerial"));
    auto *gs = new QGridLayout(pgSerial);
    cbPortaSerial = new QComboBox(pgSerial);
    cbPortaSerial->setObjectName(QStringLiteral("cbPortaSerial"));
    cbPortaSerial->setMinimumWidth(240);
    QLabel *rp = rotulo(QStringLiteral("Porta serial"), pgSerial);
    gs->addWidget(rp, 0, 0);
    gs->addWidget(cbPortaSerial, 0, 1);
    gs->setColumnStretch(2, 1);
    gs->setRowStretch(1, 1);
    QList<QPair<QString, QVariant>> itens;
    for (const auto &p : portas)
        itens.append({p.second, p.first});
    v->ligaLista(cbPortaSerial, QStringLiteral("portaserial"), itens, rp);

    auto *pgTcp = new QWidget(pgConexao);
    pgTcp->setObjectName(QStringLiteral("tsTCP"));
    auto *gt = new QGridLayout(pgTcp);
    edIp = edit(QStringLiteral("edIp"), pgTcp);
    edPortaIp = edit(QStringLiteral("edPortaIp"), pgTcp);
    edPortaIp->setMaximumWidth(100);
    edUrl = edit(QStringLiteral("edUrl"), pgTcp);
    ckDinamica = new QCheckBox(QStringLiteral("Dinâmica"), pgTcp);
    ckDinamica->setObjectName(QStringLiteral("ckDinamica"));
    QLabel *ri = rotulo(QStringLiteral("IP"), pgTcp);
    QLabel *rpi = rotulo(QStringLiteral("Porta"), pgTcp);
    QLabel *ru = rotulo(QStringLiteral("URL"), pgTcp);
    gt->addWidget(ri, 0, 0);
    gt->addWidget(edIp, 0, 1);
    gt->addWidget(rpi, 0, 2);
    gt->addWidget(edPortaIp, 0, 3);
    gt->addWidget(ru, 1, 0);
    gt->addWidget(edUrl, 1, 1, 1, 3);
    gt->addWidget(ckDinamica, 2, 1);
    gt->setColumnStretch(1, 1);
    v->liga(edIp, QStringLiteral("ip"), {}, ri);
    v->liga(edPortaIp, QStringLiteral("portaip"), {}, rpi);
    v->liga(edUrl, QStringLiteral("url"), {}, ru);
    v->ligaMarca(ckDinamica, QStringLiteral("urldinamica"));
    // Serial is page 0 and TCP/IP page 1, the same order as cbTipoComunicacao's items, which
    // estadoMudou uses as the page index.
    pgConexao->addWidget(pgSerial);
    pgConexao->addWidget(pgTcp);
    g->addWidget(grupo, 3, 0, 1, 3);
    g->setColumnStretch(2, 1);
    g->setRowStretch(4, 1);

    // activated fires only on a user's choice; calling estadoMudou then makes the page follow the
    // combo at once.
    connect(cbTipoComunicacao, &QComboBox::activated, this, [this] { estadoMudou(); });
    resize(660, 400);
}

void TfColetor::estadoMudou()
{
    T_FPai::estadoMudou();
    // The page shown is the communication type's list index.
    pgConexao->setCurrentIndex(qMax(0, cbTipoComunicacao->currentIndex()));
}

void TfColetor::showEvent(QShowEvent *event)
{
    T_FPai::showEvent(event);
    // The REP row may have been changed by a device action since it was read.
    dataset()->fecha();
    if (!dataset()->abre())
        erro(dataset()->erroBanco().texto());
}

// ---------------------------------------------------------------- employees

TfColaborador::TfColaborador(QWidget *parent) : T_FPai(cadastroColaboradores(), parent)
{
    setObjectName(QStringLiteral("fColaborador"));
    QWidget *c = corpo();
    QGridLayout *g = grade(c);
    edMatricula = edit(QStringLiteral("edMatricula"), c);
    edCodigo = edit(QStringLiteral("edCodigo"), c);
    edPis = edit(QStringLiteral("edPis"), c);
    edProximidade = edit(QStringLiteral("edProximidade"), c);
    edNome = edit(QStringLiteral("edNome"), c);
    cbDemitido = new QComboBox(c);
    cbDemitido->setObjectName(QStringLiteral("cbDemitido"));
    cbEmpresa = new QComboBox(c);
    cbEmpresa->setObjectName(QStringLiteral("cbEmpresa"));
    cbDepto = new QComboBox(c);
    cbDepto->setObjectName(QStringLiteral("cbDepto"));
    // Both lists belong to the window and are refilled by abreListas each time it shows.
    qyEmpresas = new ModeloConsulta(this);
    qyEmpresas->setObjectName(QStringLiteral("qyEmpresas"));
    qyDeptos = new ModeloConsulta(this);
    qyDeptos->setObjectName(QStringLiteral("qyDeptos"));
    VinculoCampos *v = vinculo();

    // Matrícula | Código(ibutton) [iButton reader]
    QLabel *r = rotulo(QStringLiteral("Matrícula"), c);
    g->addWidget(r, 0, 0);
    g->addWidget(edMatricula, 0, 1);
    // Matrícula accepts hexadecimal characters only, in upper case, up to 8 of them.
    v->liga(edMatricula, QStringLiteral("matricula"), maiusculas(FiltroTecla::Hexadecimal, 8), r);
    r = rotulo(QStringLiteral("Código(ibutton)"), c);
    g->addWidget(r, 0, 2);
    m_areaIButton = new QHBoxLayout;
    m_areaIButton->setContentsMargins(0, 0, 0, 0);
    // LeitoresColaborador adds the reader button to this row layout later, to the right of the
    // field, which keeps stretch 1.
    m_areaIButton->addWidget(edCodigo, 1);
    g->addLayout(m_areaIButton, 0, 3);
    v->liga(edCodigo, QStringLiteral("codigo"), maiusculas(), r);

    // PIS | Proximidade [card reader]
    r = rotulo(QStringLiteral("PIS"), c);
    g->addWidget(r, 1, 0);
    g->addWidget(edPis, 1, 1);
    v->liga(edPis, QStringLiteral("pis"), maiusculas(FiltroTecla::Hexadecimal), r);
    r = rotulo(QStringLiteral("Proximidade"), c);
    g->addWidget(r, 1, 2);
    m_areaProximidade = new QHBoxLayout;
    m_areaProximidade->setContentsMargins(0, 0, 0, 0);
    m_areaProximidade->addWidget(edProximidade, 1);
    g->addLayout(m_areaProximidade, 1, 3);
    v->liga(edProximidade, QStringLiteral("proximidade"), maiusculas(FiltroTecla::Hexadecimal), r);

    // Nome | Demissão
    r = rotulo(QStringLiteral("Nome"), c);
    g->addWidget(r, 2, 0);
    g->addWidget(edNome, 2, 1);
    v->liga(edNome, QStringLiteral("nome"), maiusculas(), r);
    r = rotulo(QStringLiteral("Demissão"), c);
    g->addWidget(r, 2, 2);
    g->addWidget(cbDemitido, 2, 3);
    v->ligaLista(cbDemitido, QStringLiteral("demitido"),
                 {{QStringLiteral("Sim"), QStringLiteral("S")}, {QStringLiteral("Não"), QStringLiteral("N")}},
                 r);

    r = rotulo(QStringLiteral("Empresa"), c);
    g->addWidget(r, 3, 0);
    g->addWidget(cbEmpresa, 3, 1, 1, 3);
    v->ligaConsulta(cbEmpresa, QStringLiteral("idempresa"), qyEmpresas, QStringLiteral("razaosocial"),
                    QStringLiteral("idempresa"), r);
    r = rotulo(QStringLiteral("Departamento"), c);
    g->addWidget(r, 4, 0);
    g->addWidget(cbDepto, 4, 1, 1, 3);
    v->ligaConsulta(cbDepto, QStringLiteral("iddepto"), qyDeptos, QStringLiteral("nomedepto"),
                    QStringLiteral("iddepto"), r);

    // The fingerprint group "Digitais" goes here.
    auto *digitais = new QWidget(c);
    digitais->setObjectName(QStringLiteral("areaDigitais"));
    m_areaDigitais = new QVBoxLayout(digitais);
    m_areaDigitais->setContentsMargins(0, 6, 0, 0);
    g->addWidget(digitais, 5, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->setRowStretch(5, 1);

    edPis->installEventFilter(this);
    // Cleared in the destructor, so it does not refer to a destroyed window.
    focaCodigoColaborador = [this] { edCodigo->setFocus(); };
    // The identifier readers beside their fields and the fingerprint list,
    // refilled whenever another employee shows.
    leitores = new LeitoresColaborador(dataset(), m_areaIButton, m_areaProximidade, m_areaDigitais, this);
    // colaboradorExibido carries the idcolaborador of the row shown, and preenche refills the
    // group for it.
    connect(this, &TfColaborador::colaboradorExibido, leitores->digitais, &GrupoDigitais::preenche);
    resize(760, 420);
    // Emitted once at construction so the group starts filled for the current row.
    exibido();
}

TfColaborador::~TfColaborador()
{
    focaCodigoColaborador = nullptr;
}

void TfColaborador::abreListas()
{
    ErroBanco e;
    // The second query runs only if the first succeeds, so e holds the error of whichever failed
    // first.
    if (!qyEmpresas->executa(
            QStringLiteral("select idempresa, razaosocial from tbempresa order by razaosocial"), {}, &e) ||
        !qyDeptos->executa(QStringLiteral("select * from tbdepto order by nomedepto"), {}, &e))
        erro(e.texto());
}

void TfColaborador::showEvent(QShowEvent *event)
{
    T_FPai::showEvent(event);
    // The lists are read again on each showing, so companies and departments added meanwhile
    // appear.
    abreListas();
}

void TfColaborador::exibido()
{
    Q_EMIT colaboradorExibido(dataset()->inteiro(QStringLiteral("idcolaborador")));
}

void TfColaborador::incluir()
{
    T_FPai::incluir();
    if (dataset()->editando())
        edMatricula->setFocus();
    // Emitted after the insert so the fingerprint group follows the new, unsaved row.
    exibido();
}

void TfColaborador::excluir()
{
    T_FPai::excluir();
    exibido();
}

bool TfColaborador::gravar()
{
    // Read before saving, since a successful save takes the dataset out of Inserindo.
    const bool inserindo = dataset()->estado() == Dataset::Estado::Inserindo;
    if (!T_FPai::gravar())
        return false;
    if (inserindo) {
        // The key this very insert generated (another workstation may have
        // inserted since, so not the greatest key of the table).
        const int chave = dataset()->inteiro(QStringLiteral("idcolaborador"));
        // A key of 0 or less means no key was read back, and the window stays where it is.
        if (chave > 0)
            abreNaChave(chave);
    }
    exibido();
    return true;
}

void TfColaborador::localizar()
{
    // Also covers calls that do not come from the action itself: nothing happens while it is
    // disabled.
    if (!ActLocalizar->isEnabled())
        return;
    // exibido is emitted only when the search opened a row.
    if (pesquisaEAbre(pesquisaColaboradores(true), 5, true))
        exibido();
}

void TfColaborador::pesquisaTexto(const QString &texto)
{
    // Typed searches are ignored while editing, so the row being edited is not replaced.
    if (dataset()->editando())
        return;
    ConsultaPesquisa c = pesquisaColaboradores(false);
    c.textoInicial = texto;
    if (pesquisaEAbre(c, 4))
        exibido();
}

bool TfColaborador::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == edPis && event->type() == QEvent::FocusOut && dataset()->editando()) {
        QString pis = edPis->text();
        // Pads with zeros on the left until there are at least 12 characters; for example "12345"
        // becomes "000000012345", and 12 or more characters are left as they are.
        while (pis.size() <= 11)
            pis.prepend(QLatin1Char('0'));
        // Only a changed value is written, and the fields are then refreshed from the dataset so
        // edPis shows the padded text.
        if (pis != edPis->text()) {
            dataset()->defineValor(QStringLiteral("pis"), pis);
            vinculo()->atualiza();
        }
    }
    return T_FPai::eventFilter(obj, event);
}

} // namespace kelvo
