/*
 * Runs a five-page wizard on a stacked widget whose index is the Pagina enum value; it gathers the
 * link type, either the TCP/IP address and port or a serial port, and a device name. avancar
 * checks the visible page before moving on. From the link-type page it goes to either the TCP page
 * or the serial page, and it accepts the dialog only from the name page. mostraPagina is the one
 * place that switches pages; it also sets the background, Anterior's visibility, the forward
 * button's text and the focus. After exec the getters read the widgets directly, and the two free
 * functions supply the refusal texts used by the TCP page check.
 */
#include "app/acoes/novorel.h"

#include "data/interacao.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// Creates a word-wrapped label owned by pai. destaque makes it bold and 20% larger; the pages use
// that form for their headings.
QLabel *rotulo(const QString &texto, QWidget *pai, bool destaque = false)
{
    auto *l = new QLabel(texto, pai);
    l->setWordWrap(true);
    if (destaque) {
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.2);
        l->setFont(f);
    }
    return l;
}

} // namespace

TfmNovoRel::TfmNovoRel(const QList<QPair<int, QString>> &portas, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmNovoRel"));
    // "Assistente para novo equipamento" at design time; the program's title is shown.
    const QString titulo = QGuiApplication::applicationDisplayName();
    setWindowTitle(titulo.isEmpty() ? QStringLiteral("Assistente para novo equipamento") : titulo);
    resize(520, 360);

    auto *cabecalho = new QLabel(QStringLiteral("Adicionando novo Equipamento"), this);
    cabecalho->setObjectName(QStringLiteral("lbCabecalho"));
    QFont fc = cabecalho->font();
    fc.setBold(true);
    fc.setPointSizeF(fc.pointSizeF() * 1.3);
    cabecalho->setFont(fc);
    cabecalho->setContentsMargins(12, 8, 12, 8);

    // The pages sit inside m_fundo so that its palette can change per page without recolouring the
    // header and the buttons.
    m_fundo = new QWidget(this);
    m_fundo->setAutoFillBackground(true);
    m_paginas = new QStackedWidget(m_fundo);
    auto *lf = new QVBoxLayout(m_fundo);
    lf->addWidget(m_paginas);

    // 0: welcome
    auto *p0 = new QWidget;
    // Pages must be added in Pagina enum order, because pagina() and mostraPagina treat the stack
    // index as that enum.
    auto *l0 = new QVBoxLayout(p0);
    l0->addWidget(rotulo(QStringLiteral("Bem vindo ao Assistente para a instalação"), p0, true));
    l0->addWidget(rotulo(QStringLiteral("de novo equipamento"), p0, true));
    l0->addStretch();
    l0->addWidget(rotulo(QStringLiteral("Clique em Avançar para continuar"), p0));
    m_paginas->addWidget(p0);

    // 1: link type
    auto *p1 = new QWidget;
    auto *l1 = new QVBoxLayout(p1);
    l1->addWidget(rotulo(QStringLiteral("Selecione a forma de comunicação"), p1, true));
    m_tcp = new QToolButton(p1);
    m_tcp->setObjectName(QStringLiteral("btTcp"));
    m_tcp->setText(QStringLiteral("TCP/IP"));
    m_serial = new QToolButton(p1);
    m_serial->setObjectName(QStringLiteral("btSerial"));
    m_serial->setText(QStringLiteral("Serial 232"));
    // The exclusive group keeps at most one tool button checked, and serial starts checked. As a
    // result, tcpIp() stays false unless TCP/IP is picked.
    auto *grupo = new QButtonGroup(this);
    grupo->setExclusive(true);
    for (QToolButton *b : {m_tcp, m_serial}) {
        b->setCheckable(true);
        b->setMinimumSize(140, 60);
        grupo->addButton(b);
    }
    m_serial->setChecked(true);
    auto *lb = new QHBoxLayout;
    lb->addStretch();
    lb->addWidget(m_tcp);
    lb->addWidget(m_serial);
    lb->addStretch();
    l1->addLayout(lb);
    l1->addStretch();
    m_paginas->addWidget(p1);

    // 2: TCP/IP
    auto *p2 = new QWidget;
    auto *l2 = new QVBoxLayout(p2);
    l2->addWidget(rotulo(QStringLiteral("Informe os dados de comunicação TCP/IP"), p2, true));
    l2->addWidget(
        rotulo(QStringLiteral("Você pode escolher entre IP fixo ou dinâmico. Se escolher dinâmico, informe "
                              "a URL de conexão. Será preciso contatar o administrador de rede para "
                              "verificar a disponibilidade deste recurso."),
               p2));
    m_ip = new QLineEdit(QStringLiteral("0.0.0.0"), p2);
    m_ip->setObjectName(QStringLiteral("edIp"));
    // Accepts partial input while typing: up to four dot-separated groups, each empty or 0 to 255.
    // For example, "192.168." is allowed mid-edit and "256" is not. motivoIpInvalido checks the
    // address is complete when the user presses Avançar.
    static const QRegularExpression reIp(QStringLiteral(
        "^(25[0-5]|2[0-4]\\d|1\\d\\d|\\d?\\d)?(\\.(25[0-5]|2[0-4]\\d|1\\d\\d|\\d?\\d)?){0,3}$"));
    m_ip->setValidator(new QRegularExpressionValidator(reIp, m_ip));
    m_dinamico = new QCheckBox(QStringLiteral("IP Dinâmico"), p2);
    m_dinamico->setObjectName(QStringLiteral("ckDinamico"));
    m_url = new QLineEdit(p2);
    m_url->setObjectName(QStringLiteral("edUrl"));
    m_porta = new QLineEdit(QStringLiteral("5006"), p2);
    m_porta->setObjectName(QStringLiteral("edPorta"));
    // Digits only (backspace and editing keys still work).
    m_porta->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,5}$")), m_porta));
    auto *f2 = new QFormLayout;
    f2->addRow(QStringLiteral("Endereço IP"), m_ip);
    f2->addRow(QString(), m_dinamico);
    f2->addRow(QStringLiteral("URL"), m_url);
    f2->addRow(QStringLiteral("Porta"), m_porta);
    l2->addLayout(f2);
    l2->addStretch();
    m_paginas->addWidget(p2);

    // 3: serial
    auto *p3 = new QWidget;
    auto *l3 = new QVBoxLayout(p3);
    l3->addWidget(rotulo(QStringLiteral("Informe os dados da comunicação serial"), p3, true));
    m_portas = new QComboBox(p3);
    m_portas->setObjectName(QStringLiteral("cbPortas"));
    m_portas->setEditable(false);
    // Each item keeps the port number as its data, which portaSerialEscolhida reads back; the text
    // is only for display.
    for (const auto &p : portas)
        m_portas->addItem(p.second, p.first);
    // With no ports the combo stays empty with index -1, and the serial page then refuses to
    // advance.
    if (m_portas->count() > 0)
        m_portas->setCurrentIndex(0);
    auto *f3 = new QFormLayout;
    f3->addRow(QStringLiteral("Porta Serial:"), m_portas);
    l3->addLayout(f3);
    l3->addStretch();
    m_paginas->addWidget(p3);

    // 4: name
    auto *p4 = new QWidget;
    auto *l4 = new QVBoxLayout(p4);
    m_nome = new QLineEdit(p4);
    m_nome->setObjectName(QStringLiteral("edNome"));
    m_nome->setMaxLength(50);
    auto *f4 = new QFormLayout;
    f4->addRow(QStringLiteral("Nome Equipamento:"), m_nome);
    l4->addLayout(f4);
    l4->addStretch();
    m_paginas->addWidget(p4);

    m_anterior = new QPushButton(QStringLiteral("Anterior"), this);
    m_anterior->setObjectName(QStringLiteral("btAnterior"));
    m_avancar = new QPushButton(QStringLiteral("Avançar"), this);
    m_avancar->setObjectName(QStringLiteral("btAvancar"));
    m_avancar->setDefault(true);
    // Only Avançar is auto-default, so Enter in any field moves the wizard forward rather than
    // pressing Anterior or Cancelar.
    m_avancar->setAutoDefault(true);
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("btCancelar"));
    m_cancelar->setAutoDefault(false);
    m_anterior->setAutoDefault(false);
    connect(m_avancar, &QPushButton::clicked, this, &TfmNovoRel::avancar);
    connect(m_anterior, &QPushButton::clicked, this, &TfmNovoRel::voltar);
    // Cancelar goes through the overridden reject, so it asks for confirmation before closing.
    connect(m_cancelar, &QPushButton::clicked, this, &TfmNovoRel::reject);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(m_anterior);
    botoes->addWidget(m_avancar);
    botoes->addWidget(m_cancelar);

    auto *l = new QVBoxLayout(this);
    l->addWidget(cabecalho);
    l->addWidget(m_fundo, 1);
    l->addLayout(botoes);

    // Entering the first page through mostraPagina makes the background white, hides Anterior and
    // focuses Avançar.
    mostraPagina(PaginaBemVindo);
}

void TfmNovoRel::mostraPagina(int p)
{
    m_paginas->setCurrentIndex(p);
    QPalette pal = m_fundo->palette();
    pal.setColor(QPalette::Window,
                 p == PaginaBemVindo ? QColor(Qt::white) : palette().color(QPalette::Button));
    m_fundo->setPalette(pal);
    m_anterior->setVisible(p != PaginaBemVindo);
    // On the last page the button reads "Concluir", because avancar accepts the dialog there.
    m_avancar->setText(p == PaginaNome ? QStringLiteral("Concluir") : QStringLiteral("Avançar"));
    switch (p) {
    case PaginaTcp:
        m_ip->setFocus();
        break;
    case PaginaSerial:
        m_portas->setFocus();
        break;
    case PaginaNome:
        m_nome->setFocus();
        break;
    default:
        m_avancar->setFocus();
    }
}

void TfmNovoRel::avancar()
{
    // pagina() is the stack index, so each case matches the page currently shown.
    switch (pagina()) {
    case PaginaBemVindo:
        mostraPagina(PaginaTipo);
        break;
    case PaginaTipo:
        // The link type picks the next page, and the other page is skipped. For example, on a
        // serial setup the TCP fields keep their initial texts.
        mostraPagina(m_tcp->isChecked() ? PaginaTcp : PaginaSerial);
        break;
    case PaginaTcp: {
        // With dynamic IP a URL is required and the IP field is not checked; a dynamic setup with
        // an empty or blank URL stays on this page.
        if (m_dinamico->isChecked() && m_url->text().trimmed().isEmpty()) {
            avisa(QStringLiteral("Favor informar a URL!"));
            m_url->setFocus();
            return;
        }
        // Refused here, where they are typed, instead of after a wait for a
        // device that cannot be at that address.
        const QString ipRecusado = m_dinamico->isChecked() ? QString() : motivoIpInvalido(m_ip->text());
        if (!ipRecusado.isEmpty()) {
            avisa(ipRecusado);
            m_ip->setFocus();
            m_ip->selectAll();
            return;
        }
        // The port is checked for both fixed and dynamic IP.
        const QString portaRecusada = motivoPortaIpInvalida(m_porta->text());
        if (!portaRecusada.isEmpty()) {
            avisa(portaRecusada);
            m_porta->setFocus();
            m_porta->selectAll();
            return;
        }
        mostraPagina(PaginaNome);
        break;
    }
    case PaginaSerial:
        // An empty port list leaves nothing to pick, so the wizard cannot advance from the serial
        // page.
        if (m_portas->count() == 0) {
            avisa(QStringLiteral("Nenhuma porta serial foi encontrada neste computador."));
            return;
        }
        mostraPagina(PaginaNome);
        break;
    case PaginaNome:
        // The name is trimmed before the check, so a name made only of spaces counts as empty.
        if (m_nome->text().trimmed().isEmpty()) {
            avisa(QStringLiteral("Informe o nome do equipamento!"));
            m_nome->setFocus();
            return;
        }
        accept();
        break;
    }
}

QString motivoIpInvalido(const QString &texto)
{
    const QString t = texto.trimmed();
    const QStringList partes = t.split(QLatin1Char('.'));
    bool completo = partes.size() == 4;
    for (const QString &p : partes) {
        bool ok = false;
        const int n = p.toInt(&ok);
        // completo can only turn from true to false. Any bad part, or a part count other than
        // four, marks the address incomplete; the length limit of three refuses forms like "0001".
        completo = completo && ok && !p.isEmpty() && p.size() <= 3 && n >= 0 && n <= 255;
    }
    if (!completo)
        return QStringLiteral("O endereço IP \"%1\" está incompleto.\rInforme quatro números de 0 a 255 "
                              "separados por pontos, por exemplo 192.168.0.10.")
            .arg(t);
    if (t == QLatin1String("0.0.0.0") || t == QLatin1String("255.255.255.255"))
        return QStringLiteral("Informe o endereço IP do equipamento (o endereço %1 não identifica um "
                              "equipamento), por exemplo 192.168.0.10.")
            .arg(t);
    return QString();
}

QString motivoPortaIpInvalida(const QString &texto)
{
    bool ok = false;
    const int p = texto.trimmed().toInt(&ok);
    // The trimmed text must parse to a number from 1 to 65535. Empty text fails to parse and is
    // refused.
    if (ok && p >= 1 && p <= 65535)
        return QString();
    return QStringLiteral("A porta \"%1\" não é válida.\rInforme um número de 1 a 65535 (o padrão do "
                          "equipamento é 5006).")
        .arg(texto.trimmed());
}

void TfmNovoRel::voltar()
{
    if (pagina() == PaginaBemVindo)
        return;
    // From the TCP, serial or name page, Anterior always goes to the link-type page, and from
    // there to the welcome page. For example, name goes to link type, skipping the TCP or serial
    // page just left.
    mostraPagina(pagina() == PaginaTipo ? PaginaBemVindo : PaginaTipo);
}

void TfmNovoRel::reject()
{
    // Only a confirmed answer closes the dialog; otherwise the wizard stays on its current page.
    if (pergunta(QStringLiteral("Deseja cancelar o assistente?")))
        QDialog::reject();
}

int TfmNovoRel::pagina() const
{
    return m_paginas->currentIndex();
}

bool TfmNovoRel::tcpIp() const
{
    return m_tcp->isChecked();
}

bool TfmNovoRel::ipDinamico() const
{
    return m_dinamico->isChecked();
}

QString TfmNovoRel::ip() const
{
    return m_ip->text().trimmed();
}

QString TfmNovoRel::url() const
{
    return m_url->text().trimmed();
}

QString TfmNovoRel::textoPortaIp() const
{
    // Returns the field's raw text, untrimmed, unlike the trimmed getters.
    return m_porta->text();
}

int TfmNovoRel::portaIp() const
{
    bool ok = false;
    const int p = m_porta->text().toInt(&ok);
    // Empty or unparsable text falls back to 5006, the port the wizard starts with.
    return ok ? p : 5006;
}

int TfmNovoRel::portaSerialEscolhida() const
{
    // Returns -1 when the combo has no current item, which happens when no port was listed.
    if (m_portas->currentIndex() < 0)
        return -1;
    // Returns the port number stored as the item's data, not the row index.
    return m_portas->currentData().toInt();
}

QString TfmNovoRel::nome() const
{
    return m_nome->text().trimmed();
}

} // namespace kelvo
