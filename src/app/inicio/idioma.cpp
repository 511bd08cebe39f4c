#include "app/inicio/idioma.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QSplitter>
#include <QTranslator>
#include <QTreeView>

namespace kelvo {

namespace {

// The words of Qt's file dialogs that its pt_BR translation (Qt 6.4) lacks.
// Installed before Qt's own translation, so it is asked only for those.
class TraducaoComplementar : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *contexto, const char *texto, const char *, int) const override
    {
        static const QHash<QByteArray, QString> tabela = {
            {"QAbstractFileIconProvider|Folder", QStringLiteral("Pasta")},
            {"QAbstractFileIconProvider|File Folder", QStringLiteral("Pasta")},
            {"QAbstractFileIconProvider|File", QStringLiteral("Arquivo")},
            {"QAbstractFileIconProvider|%1 File", QStringLiteral("Arquivo %1")},
            {"QAbstractFileIconProvider|Drive", QStringLiteral("Unidade")},
            {"QAbstractFileIconProvider|Shortcut", QStringLiteral("Atalho")},
            {"QAbstractFileIconProvider|Alias", QStringLiteral("Atalho")},
            {"QAbstractFileIconProvider|Unknown", QStringLiteral("Desconhecido")},
            {"QFileDialog|File name:", QStringLiteral("Nome do arquivo:")},
            {"QFileDialog|Computer", QStringLiteral("Computador")},
            {"QFileDialog|&Show hidden files", QStringLiteral("&Mostrar arquivos ocultos")},
            {"QFileDialog|Save", QStringLiteral("Salvar")},
        };
        return tabela.value(QByteArray(contexto) + '|' + texto);
    }
};

// Qt's file list writes sizes and dates in the system's locale (English on
// a machine set up in English); these columns follow the program's.
class ColunasBrasileiras : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &indice, int papel) const override
    {
        auto *arquivos = qobject_cast<QFileSystemModel *>(sourceModel());
        if (papel == Qt::DisplayRole && arquivos && (indice.column() == 1 || indice.column() == 3)) {
            const QModelIndex origem = mapToSource(indice);
            if (indice.column() == 3)
                return QLocale().toString(arquivos->lastModified(origem), QStringLiteral("dd/MM/yyyy HH:mm"));
            if (arquivos->isDir(origem))
                return QString();
            return QLocale().formattedDataSize(arquivos->size(origem), 1, QLocale::DataSizeTraditionalFormat);
        }
        return QIdentityProxyModel::data(indice, papel);
    }
};

// Gives every Qt file dialog of the program the columns above and a name
// column wide enough, before it is first shown.
class PreparaDialogosDeArquivo : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        auto *d = qobject_cast<QFileDialog *>(objeto);
        if (d && evento->type() == QEvent::Polish && !d->proxyModel())
            d->setProxyModel(new ColunasBrasileiras(d));
        // The dialog sizes itself when shown; then it gets room for its
        // columns and for the places list.
        if (d && evento->type() == QEvent::Show && !d->property("kelvoAjustado").toBool()) {
            d->setProperty("kelvoAjustado", true);
            if (d->width() < 820)
                d->resize(820, qMax(d->height(), 460));
            if (auto *lados = d->findChild<QSplitter *>(QStringLiteral("splitter")))
                lados->setSizes({170, 650});
            if (auto *detalhes = d->findChild<QTreeView *>(QStringLiteral("treeView"))) {
                detalhes->header()->resizeSection(0, 250);
                detalhes->header()->resizeSection(1, 90);
                detalhes->header()->resizeSection(2, 110);
                detalhes->header()->resizeSection(3, 130);
            }
        }
        return QObject::eventFilter(objeto, evento);
    }
};

} // namespace

bool instalaIdioma(QCoreApplication &app)
{
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brasil);
    app.installTranslator(new TraducaoComplementar(&app));
    app.installEventFilter(new PreparaDialogosDeArquivo(&app));
    // Owned by the application: the translation lives as long as the program.
    auto *qt = new QTranslator(&app);
    if (!qt->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    app.installTranslator(qt);
    return true;
}

} // namespace kelvo
