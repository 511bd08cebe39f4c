/*
 * Builds the dialog that sets how Kelvo integrates with Horatrix RH and whether this dialog
 * appears at start-up, with both values kept in the INTEGRA section of the configuration file. The
 * constructor lays out the widgets, puts the three level choices in a button group whose ids are
 * their positions, then loads NIVEL (default 2) and EXIBIR (default true). nivel() reads the
 * checked id, and accept() writes both values before closing. mostraIntegracao runs the dialog
 * modally and returns when it closes.
 */
#include "integration/rh/janelas/tfintegracao.h"

#include "data/arquivoini.h"
#include "data/sistema.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kelvo {

TfIntegracao::TfIntegracao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fIntegracao"));
    setWindowTitle(QStringLiteral("Integração com Horatrix RH"));
    auto *principal = new QVBoxLayout(this);

    auto *cabecalho = new QLabel(QStringLiteral("Integração com Horatrix RH"), this);
    QFont f = cabecalho->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    cabecalho->setFont(f);
    principal->addWidget(cabecalho);

    auto *meio = new QHBoxLayout;
    auto *figura = new QLabel(this);
    figura->setObjectName(QStringLiteral("imgIntegracao"));
    figura->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(64, 64));
    figura->setAlignment(Qt::AlignTop);
    meio->addWidget(figura);
    auto *texto =
        new QLabel(QStringLiteral("Foi encontrado o Horatrix RH no mesmo servidor de banco de dados do "
                                  "Kelvo. Selecione uma das opções abaixo, para definir o nível e "
                                  "integração entre os dois sistemas:"),
                   this);
    texto->setWordWrap(true);
    texto->setMinimumWidth(360);
    meio->addWidget(texto, 1);
    principal->addLayout(meio);

    auto *grupo = new QGroupBox(QStringLiteral("Nível de integração"), this);
    auto *lg = new QVBoxLayout(grupo);
    // Each button's id is its index in nomes, so the stored NIVEL is 0 for "Sempre integrar", 1
    // for "Pergunte antes de integrar" and 2 for "Nunca integrar".
    m_niveis = new QButtonGroup(this);
    const QStringList nomes = {QStringLiteral("Sempre integrar"),
                               QStringLiteral("Pergunte antes de integrar"),
                               QStringLiteral("Nunca integrar")};
    for (int i = 0; i < nomes.size(); ++i) {
        auto *r = new QRadioButton(nomes.at(i), grupo);
        r->setObjectName(QStringLiteral("rbNivel%1").arg(i));
        m_niveis->addButton(r, i);
        lg->addWidget(r);
    }
    principal->addWidget(grupo);

    m_exibir = new QCheckBox(QStringLiteral("Exibir essa mensagem ao iniciar"), this);
    principal->addWidget(m_exibir);

    auto *botoes = new QDialogButtonBox(this);
    QPushButton *ok = botoes->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    principal->addWidget(botoes);

    ArquivoIni &ini = ArquivoConfig();
    // A missing key gives 2 ("Nunca integrar").
    defineNivel(ini.leInteiro(QStringLiteral("INTEGRA"), QStringLiteral("NIVEL"), 2));
    m_exibir->setChecked(ini.leBooleano(QStringLiteral("INTEGRA"), QStringLiteral("EXIBIR"), true));
}

int TfIntegracao::nivel() const
{
    // Returns -1 only when no button is checked; the constructor always checks one through
    // defineNivel.
    return m_niveis->checkedId();
}

void TfIntegracao::defineNivel(int nivel)
{
    // Anything outside 0..2, such as 5 or -1, falls back to 2. The null check covers button()
    // finding no button for an id.
    if (QAbstractButton *b = m_niveis->button(nivel >= 0 && nivel <= 2 ? nivel : 2))
        b->setChecked(true);
}

void TfIntegracao::accept()
{
    ArquivoIni &ini = ArquivoConfig();
    // The values are written before QDialog::accept, so they are already in the file when exec()
    // returns; Cancelar and Esc go through reject and write nothing.
    ini.escreveInteiro(QStringLiteral("INTEGRA"), QStringLiteral("NIVEL"), nivel());
    ini.escreveBooleano(QStringLiteral("INTEGRA"), QStringLiteral("EXIBIR"), m_exibir->isChecked());
    QDialog::accept();
}

void mostraIntegracao(QWidget *parent)
{
    // With no parent the active window becomes the parent; if there is none, the dialog opens with
    // no parent.
    TfIntegracao janela(parent ? parent : QApplication::activeWindow());
    janela.exec();
}

} // namespace kelvo
