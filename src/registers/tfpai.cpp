/*
 * Builds and runs the shared register window. The constructor lays out the header with the search
 * box, an empty body for the register's fields, a toolbar of seven actions and a four-panel status
 * bar, then links the dataset's state and record signals to atualizaAcoes, which enables each
 * action from the dataset's state. The dataset is opened on the first show, not at construction.
 * Incluir, Alterar, Excluir, Cancelar and Localizar first check their own action's enabled flag,
 * so buttons, accelerators and keys share one gate. Searches go through AbrirPesquisa and re-open
 * the dataset by setting its key parameter. Closing passes through done, which settles a pending
 * edit and closes the dataset before the dialog ends.
 */
#include "registers/tfpai.h"

#include "data/dataset.h"
#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/textos.h"
#include "registers/cabecalho.h"
#include "registers/tfpesquisa.h"
#include "registers/vinculo.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {
// User panel text: empty when there is no data module or no login; otherwise the name stored for
// that login, or the login itself when that name is blank.
QString nomeDoUsuario()
{
    if (!existeDmDados())
        return QString();
    const QString login = dmDados().loginAtual();
    if (login.isEmpty())
        return QString();
    const QString nome = dmDados()
                             .valor(QStringLiteral("select nomeusuario from tbusuario where login = :plogin"),
                                    {{QStringLiteral("plogin"), login}})
                             .toString()
                             .trimmed();
    return nome.isEmpty() ? login : nome;
}

// Adds a centred label to the status bar. Width 0 gives stretch 1, so that panel (Painel0) takes
// the spare room; the others get stretch 0 and keep at least their given width.
QLabel *painel(QStatusBar *s, const QString &texto, int largura, const QString &nome)
{
    auto *l = new QLabel(texto, s);
    l->setObjectName(nome);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(largura);
    s->addWidget(l, largura == 0 ? 1 : 0);
    return l;
}
} // namespace

T_FPai::T_FPai(const DefinicaoCadastro &definicao, QWidget *parent)
    : QDialog(parent), m_def(definicao), m_ds(definicao.criaDataset(nullptr))
{
    Q_ASSERT_X(m_ds, "T_FPai", "the register's dataset is not in the data module");
    setObjectName(QStringLiteral("F") + definicao.componente);
    // Creation: adapt the window's own statements, then caption and status.
    // The record's dataset keeps the data module's statement as it stands.
    dmDados().AdaptaSQLBanco(this);
    m_ds->setParent(this);
    setWindowTitle(tituloAplicacao());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Font and white palette are set on the dialog itself so every child widget inherits them.
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSize(9);
    setFont(fonte);

    auto *cab = new CabecalhoCadastro(definicao.titulo, this);
    m_label1 = cab->titulo();
    m_edPesquisa = new QLineEdit(cab);
    m_edPesquisa->setObjectName(QStringLiteral("edPesquisa"));
    m_edPesquisa->setMinimumWidth(240);
    m_edPesquisa->setMaxLength(200);
    m_edPesquisa->setPlaceholderText(QStringLiteral("Pesquisar"));
    m_edPesquisa->setToolTip(
        QStringLiteral("Digite aqui um texto e tecle ENTER para iniciar a pesquisa do texto digitado"));
    cab->adicionaADireita(m_edPesquisa);
    // Goes through the virtual pesquisaTexto, so a register's override (TfColaborador has one)
    // receives the Enter.
    connect(m_edPesquisa, &QLineEdit::returnPressed, this, [this] { pesquisaTexto(m_edPesquisa->text()); });

    m_corpo = new QWidget(this);
    m_corpo->setObjectName(QStringLiteral("pnCorpo"));

    m_barra = new QToolBar(this);
    m_barra->setObjectName(QStringLiteral("ToolBar1"));
    m_barra->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_barra->setIconSize(QSize(20, 20));
    QStyle *st = style();
    // Creates an action owned by the window, adds it to the toolbar and sizes the button Qt made
    // for it; the action is returned so the caller can keep it in a public Act* field.
    auto acao = [this](const QString &texto, const QString &dica, const QString &nome, const QIcon &icone) {
        auto *a = new QAction(icone, texto, this);
        a->setObjectName(nome);
        a->setToolTip(dica);
        m_barra->addAction(a);
        if (auto *b = qobject_cast<QToolButton *>(m_barra->widgetForAction(a))) {
            b->setMinimumSize(66, 36);
            // A click does not take the focus: leaving a field keeps its checks
            // for the moment the user really leaves it.
            b->setFocusPolicy(Qt::NoFocus);
        }
        return a;
    };
    ActIncluir = acao(QStringLiteral("&Incluir"), QStringLiteral("Incluir novo registro"),
                      QStringLiteral("ActIncluir"), st->standardIcon(QStyle::SP_FileIcon));
    ActAlterar = acao(QStringLiteral("&Alterar"), QStringLiteral("Alterar registro"),
                      QStringLiteral("ActAlterar"), st->standardIcon(QStyle::SP_FileDialogDetailedView));
    ActExcluir = acao(QStringLiteral("&Excluir"), QStringLiteral("Excluir registro atual"),
                      QStringLiteral("ActExcluir"), st->standardIcon(QStyle::SP_TrashIcon));
    m_barra->addSeparator();
    ActGravar = acao(QStringLiteral("&Gravar"), QStringLiteral("Gravar as alterações"),
                     QStringLiteral("ActGravar"), st->standardIcon(QStyle::SP_DialogSaveButton));
    ActCancelar = acao(QStringLiteral("&Cancelar"), QStringLiteral("Cancelar edição do registro"),
                       QStringLiteral("ActCancelar"), st->standardIcon(QStyle::SP_DialogCancelButton));
    m_barra->addSeparator();
    ActLocalizar = acao(QStringLiteral("&Localizar"), QStringLiteral("Localizar um registro"),
                        QStringLiteral("ActLocalizar"), st->standardIcon(QStyle::SP_FileDialogContentsView));
    m_barra->addSeparator();
    ActSair = acao(QStringLiteral("&Fechar"), QStringLiteral("Fechar tela"), QStringLiteral("ActSair"),
                   st->standardIcon(QStyle::SP_DialogCloseButton));
    // The accelerators (Alt+letter) work from any field: toolbar buttons do
    // not turn "&" into a mnemonic by themselves.
    for (QAction *a : {ActIncluir, ActAlterar, ActExcluir, ActGravar, ActCancelar, ActLocalizar, ActSair}) {
        // mnemonic("&Incluir") yields Alt+I; WindowShortcut lets it fire while any widget inside
        // this dialog has focus.
        a->setShortcut(QKeySequence::mnemonic(a->text()));
        a->setShortcutContext(Qt::WindowShortcut);
    }
    ActLocalizar->setText(QStringLiteral("&Localizar"));
    // The tooltip names F3 because F3 is bound by the QShortcut below, not by this action.
    ActLocalizar->setToolTip(QStringLiteral("Localizar um registro (F3)"));

    // Each lambda calls the virtual method, so register overrides run for button clicks and
    // accelerators alike.
    connect(ActIncluir, &QAction::triggered, this, [this] { incluir(); });
    connect(ActAlterar, &QAction::triggered, this, [this] { alterar(); });
    connect(ActExcluir, &QAction::triggered, this, [this] { excluir(); });
    connect(ActGravar, &QAction::triggered, this, [this] { gravar(); });
    connect(ActCancelar, &QAction::triggered, this, [this] { cancelar(); });
    connect(ActLocalizar, &QAction::triggered, this, [this] { localizar(); });
    connect(ActSair, &QAction::triggered, this, [this] { close(); });

    // Keys seen by the window before the focused control.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Acts only while Cancelar is enabled, that is while the dataset is inserting or editing.
    connect(esc, &QShortcut::activated, this, [this] {
        if (ActCancelar->isEnabled())
            cancelar();
    });
    auto *ins = new QShortcut(QKeySequence(Qt::Key_Insert), this);
    connect(ins, &QShortcut::activated, this, [this] {
        if (ActIncluir->isEnabled())
            incluir();
    });
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    // While browsing, F3 opens the search; while editing, Localizar is disabled, so F3 only moves
    // focus to the search box when it is shown.
    connect(f3, &QShortcut::activated, this, [this] {
        if (ActLocalizar->isEnabled())
            localizar();
        else if (m_edPesquisa->isEnabled() && m_edPesquisa->isVisible())
            m_edPesquisa->setFocus();
    });

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    // Panels, in order: stretching blank panel, program version (80), user name (120), date in
    // words (50).
    painel(m_status, QString(), 0, QStringLiteral("Painel0"));
    painel(m_status, VersaoPrograma(), 80, QStringLiteral("Painel1"));
    painel(m_status, nomeDoUsuario(), 120, QStringLiteral("Painel2"));
    painel(m_status, DataPorExtenso(), 50, QStringLiteral("Painel3"));

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(cab);
    raiz->addWidget(m_corpo, 1);
    raiz->addWidget(m_barra);
    raiz->addWidget(m_status);

    // Wide enough for the status bar (the date in words) and the toolbar.
    setMinimumWidth(qMax(700, m_status->sizeHint().width() + 40));

    m_vinculo = new VinculoCampos(m_ds, this);
    // estadoMudou is virtual, so a register's override runs on every state or record change; it
    // must call the base to keep the actions enabled correctly.
    connect(m_ds, &Dataset::estadoMudou, this, [this] { estadoMudou(); });
    connect(m_ds, &Dataset::registroMudou, this, [this] { estadoMudou(); });
    // Sets the initial enabling before the dataset is opened in showEvent.
    atualizaAcoes();
}

// A pending insert or edit is cancelled before the dataset is closed.
T_FPai::~T_FPai()
{
    // The dataset outlives the window: closed, it keeps its key parameter.
    if (m_ds->editando())
        m_ds->cancela();
    m_ds->fecha();
}

void T_FPai::estadoMudou()
{
    atualizaAcoes();
}

// Example: browsing an empty dataset enables Incluir, Localizar and Fechar only; while inserting
// or editing only Gravar and Cancelar are enabled, so the window cannot be closed from Fechar
// mid-edit.
void T_FPai::atualizaAcoes()
{
    const bool editando = m_ds->editando();
    const bool navegando = m_ds->estado() == Dataset::Estado::Navegando;
    const bool comRegistro = navegando && !m_ds->vazio();
    ActIncluir->setEnabled(navegando);
    ActAlterar->setEnabled(comRegistro);
    ActExcluir->setEnabled(comRegistro);
    ActGravar->setEnabled(editando);
    ActCancelar->setEnabled(editando);
    ActLocalizar->setEnabled(navegando);
    // A closed dataset (the database failed) still lets the window close.
    ActSair->setEnabled(!editando);
}

// Each entry carries the window's title label text as its source.
void T_FPai::registraLog(const QString &mensagem)
{
    dmDados().RegistraLogSistema(m_label1->text(), mensagem);
}

// The m_aberto flag makes centring, opening and the opening log run once per window, not on every
// re-show. A failed open shows the error, but the log and enabling still run.
void T_FPai::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_aberto)
        return;
    m_aberto = true;
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    if (!m_ds->abre())
        erro(m_ds->erroBanco().texto());
    registraLog(QStringLiteral("Abertura do formulário"));
    atualizaAcoes();
}

// Focus walk: starts after the body in the focus chain, skips widgets outside it, and stops at the
// first visible, enabled, Tab-focusable one; it ends on returning to the body or on a null.
void T_FPai::incluir()
{
    if (!ActIncluir->isEnabled())
        return;
    if (!m_ds->insere())
        return;
    // Typing goes to the first field of the new record, not to the search box.
    for (QWidget *w = m_corpo->nextInFocusChain(); w && w != m_corpo; w = w->nextInFocusChain()) {
        if (!m_corpo->isAncestorOf(w))
            continue;
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void T_FPai::alterar()
{
    if (!ActAlterar->isEnabled())
        return;
    m_ds->edita();
}

void T_FPai::excluir()
{
    if (!ActExcluir->isEnabled())
        return;
    // Answering no also cancels the dataset.
    if (!pergunta(QStringLiteral("Confirma a exclusão do registro?"))) {
        m_ds->cancela();
        return;
    }
    // The log is written before deleting, while the first field's text (empty if there are no
    // fields) still belongs to the record.
    const QStringList campos = m_ds->nomesCampos();
    registraLog(QStringLiteral("Exclusão do registro (") + m_ds->nome() + QStringLiteral(") Registro: ") +
                (campos.isEmpty() ? QString() : m_ds->texto(campos.first())));
    const ResultadoGravacao r = excluiRegistro(*m_ds);
    // Only database errors are shown here.
    if (r.erroBanco())
        erro(r.erro.texto());
}

bool T_FPai::gravar()
{
    if (!m_ds->editando())
        return false;
    // The entry is logged before posting, so it appears even when the post is refused.
    registraLog(m_ds->estado() == Dataset::Estado::Inserindo
                    ? QStringLiteral("Gravação da inserção do registro (") + m_ds->nome() + QLatin1Char(')')
                    : QStringLiteral("Edição registro (") + m_ds->nome() + QLatin1Char(')'));
    const ResultadoGravacao r = gravaRegistro(*m_ds);
    if (r.erroBanco())
        erro(r.erro.texto());
    return r.ok();
}

void T_FPai::cancelar()
{
    if (!ActCancelar->isEnabled())
        return;
    m_ds->cancela();
}

void T_FPai::localizar()
{
    if (!ActLocalizar->isEnabled())
        return;
    pesquisaEAbre(m_def.pesquisa, m_def.posicaoChave);
}

// Ignored while editing. The register's search is copied so the typed text becomes textoInicial
// without changing the stored definition.
void T_FPai::pesquisaTexto(const QString &texto)
{
    if (m_ds->editando())
        return;
    ConsultaPesquisa c = m_def.pesquisa;
    c.textoInicial = texto;
    pesquisaEAbre(c, m_def.posicaoChave);
}

bool T_FPai::pesquisaEAbre(const ConsultaPesquisa &consulta, int posicaoChave, bool exigePositivo)
{
    ErroBanco e;
    // v holds six values; an empty first value means the user cancelled or nothing was chosen.
    const QVariantList v = AbrirPesquisa(consulta, this, &e);
    if (!e.ok()) {
        erro(e.texto());
        return false;
    }
    if (!valorEscolhido(v.value(0)))
        return false;
    // posicaoChave selects which returned column carries the key. With exigePositivo, a key of 0,
    // a negative key or a non-numeric one (toInt gives 0) is rejected.
    const QVariant chave = v.value(posicaoChave);
    if (exigePositivo && chave.toInt() <= 0)
        return false;
    return abreNaChave(chave);
}

bool T_FPai::abreNaChave(const QVariant &chave)
{
    // A pending edit is discarded without asking before the key parameter changes.
    if (m_ds->editando())
        m_ds->cancela();
    m_ds->defineParametro(m_def.parametroChave, chave);
    if (!m_ds->abre()) {
        erro(m_ds->erroBanco().texto());
        return false;
    }
    return true;
}

// Yes saves, and a refused save keeps the window open; No discards the edit.
bool T_FPai::podeFechar()
{
    if (m_ds->editando()) {
        if (pergunta(QStringLiteral("Salvar as alterações?"))) {
            if (!gravar())
                return false; // refused: the window stays open, still editing
        } else {
            m_ds->cancela();
        }
    }
    return true;
}

void T_FPai::done(int r)
{
    // Guards against a nested call while the save question or the post is running; that call
    // returns without closing.
    if (m_fechando)
        return;
    m_fechando = true;
    const bool fecha = podeFechar();
    // On close: log, close the dataset, then let QDialog finish; when podeFechar refuses, the
    // dialog stays open.
    if (fecha) {
        registraLog(QStringLiteral("Fechamento do formulário"));
        m_ds->fecha();
        QDialog::done(r);
    }
    m_fechando = false;
}

} // namespace kelvo
