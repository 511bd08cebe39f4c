#pragma once
// "Reemissão de AFD": the kept copies of collected AFD files (tbbackupafd)
// listed by the day they were kept, and any of them written back to a file
// byte for byte.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QString>

class QFileDialog;
class QPushButton;
class QTableWidget;
class QAction;

namespace kelvo {

class CampoData;

struct CopiaAFD
{
    int IdBackupAFD = 0;
    QDateTime datahora;
    QString idrep;
    QString descricao; // "REP excluído" when the REP was deleted since
    bool repExcluido = false;
    // Dates of the first and last record, from the file's header: a period
    // collection and a full one of the same day differ here and in size.
    QDate primeiroRegistro;
    QDate ultimoRegistro;
    qint64 tamanho = 0; // bytes
};

// Widget-free part of the re-issue.
class ReemissaoAFD
{
public:
    // Kept copies from the start of `inicio` to the end of `fim` (the end date
    // plus one day), in the order they were kept, also those of a REP deleted
    // since (legal evidence).  False on a database error (*erro).
    static bool lista(const QDate &inicio, const QDate &fim, QList<CopiaAFD> *copias,
                      QString *erro = nullptr);
    // Writes the kept bytes of one copy to `arquivo` (whole file or nothing);
    // a copy read back as text (SQL Server) goes through Windows-1252.
    static bool grava(int idBackupAFD, const QString &arquivo, QString *erro = nullptr);
};

class TFmReemissaoAFD : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFmReemissaoAFD(QWidget *parent = nullptr);

    static const QString &titulo(); // "Reemissão de AFD"

    // "Filtrar": the dates as typed are checked first; a refused one leaves
    // the list as it was.
    void filtrar();
    // "&Reemitir": with `arquivo` empty, the save dialog asks for it, in the
    // AFD folder with the copy's usual name proposed.
    void reemitir(const QString &arquivo = QString());
    // The name the save dialog proposes for a copy.
    static QString nomeProposto(const CopiaAFD &copia);
    const QList<CopiaAFD> &copias() const { return m_copias; }

    CampoData *edInicio;
    CampoData *edFim;
    QPushButton *btFiltrar;
    QTableWidget *grid;
    QAction *actReemitir;
    QAction *actFechar;

protected:
    void keyPressEvent(QKeyEvent *evento) override;

Q_SIGNALS:
    // The save dialog, just before it is shown (tests, screenshots).
    void dialogoAberto(QFileDialog *dialogo);

private:
    QList<CopiaAFD> m_copias;
};

// The "&Reemissão de AFD" item of the main window's reports menu: shows the
// window (modal, one use).
void abrirReemissaoAFD(QWidget *parent);

} // namespace kelvo
