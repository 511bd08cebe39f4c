#pragma once
// "Analisar AFD" (Relatórios menu): checks an AFD file of either layout and
// lists what is wrong, line by line, with a filter by kind and the report saved
// as text.  The file is read a block per timer tick, so the window keeps
// painting and can be closed while a large file is read.

#include "afdcheck/verificaafd.h"

#include <QDialog>
#include <QFile>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QTimer;

namespace kelvo {

class TfAnalisaAFD : public QDialog
{
    Q_OBJECT
public:
    explicit TfAnalisaAFD(QWidget *parent = nullptr, CadastroAFD cadastro = {});

    // Where "Abrir..." starts until a file was opened (the AFD folder).
    void definePastaInicial(const QString &pasta) { m_pastaInicial = pasta; }

    // Starts reading the file; false (with the message shown) when it cannot be opened.
    bool analisa(const QString &arquivo);
    bool emAnalise() const;
    // The report as saved: file, summary, findings shown by the filter.
    QString relatorio() const;
    bool salvaRelatorio(const QString &arquivo);

Q_SIGNALS:
    void analiseTerminada();

private:
    void escolheArquivo();
    void leBloco();
    void termina();
    void adiciona(const AchadoAFD &a);
    void filtra();
    void mostraLinha();
    void salvar();

    CadastroAFD m_cadastro;
    QString m_pastaInicial;
    std::unique_ptr<VerificadorAFD> m_verificador;
    QFile m_arquivo;
    QTimer *m_leitura;
    QLineEdit *m_nome;
    QPushButton *m_abrir;
    QPushButton *m_salvar;
    QComboBox *m_filtro;
    QTableView *m_tabela;
    QStandardItemModel *m_modelo;
    QSortFilterProxyModel *m_filtrado;
    QPlainTextEdit *m_linha;
    QPlainTextEdit *m_resumo;
    QProgressBar *m_progresso;
    QLabel *m_situacao;
};

// Opens the window over `parent`, with the registers of the open database;
// "Abrir..." starts in `pastaInicial`.
void abrirAnaliseAFD(QWidget *parent, const QString &pastaInicial = QString());

} // namespace kelvo
