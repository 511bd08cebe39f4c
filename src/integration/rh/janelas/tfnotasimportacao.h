#pragma once
// "Importação de AFD": the notes of the analysis of a collected AFD file and,
// on "Importar", of the punch import into Horatrix RH.  The notes are a model
// shown by a list view, so the window stays as quick with a hundred thousand
// notes as with ten.  The import runs on the engine's timers: the window
// repaints, "Importar" works once, and the window stays open until it ends.

#include "integration/rh/horatrixafd.h"

#include <QAbstractListModel>
#include <QDialog>
#include <memory>

class QListView;
class QProgressBar;
class QPushButton;

namespace kelvo {

class ModeloNotas : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ModeloNotas(const ImportacaoAFD &importacao, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The engine added notes up to `ultima`.
    void acrescenta(int ultima);

private:
    void mede(int de, int ate);
    const ImportacaoAFD &m_importacao;
    int m_linhas = 0;
    // Every row reports the same size (the widest note, the tallest font), so
    // the view lays out a hundred thousand rows as quickly as ten.
    int m_largura = 0;
    int m_altura = 0;
};

class TfNotasImportacao : public QDialog
{
    Q_OBJECT
public:
    // Takes the analysed file.
    explicit TfNotasImportacao(std::unique_ptr<ImportacaoAFD> importacao, QWidget *parent = nullptr);
    ~TfNotasImportacao() override;

    ImportacaoAFD &importacao() { return *m_importacao; }
    QPushButton *btImportar() const { return m_importar; }
    QPushButton *btFechar() const { return m_fechar; }
    QProgressBar *progresso() const { return m_progresso; }
    QListView *notas() const { return m_notas; }
    ModeloNotas *modelo() const { return m_modelo; }

    void reject() override;

private:
    void importar();
    void aoConcluir();

    std::unique_ptr<ImportacaoAFD> m_importacao;
    ModeloNotas *m_modelo;
    QListView *m_notas;
    QProgressBar *m_progresso;
    QPushButton *m_importar;
    QPushButton *m_fechar;
};

// Shows the notes window of an analysed file, window-modal over the active
// window; it deletes itself when closed.  Returns the window.
TfNotasImportacao *mostraNotasImportacao(std::unique_ptr<ImportacaoAFD> importacao,
                                         QWidget *parent = nullptr);

} // namespace kelvo
