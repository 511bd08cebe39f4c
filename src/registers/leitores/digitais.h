#pragma once
// The employee's fingerprints: the rows of tbdigital through the data module's
// datasets, and the group "Digitais" of the employee window (the list and its
// buttons "Adicionar", "Remover", "Remover todos").

#include <QByteArray>
#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <functional>

class QListWidget;
class QPushButton;

namespace kelvo {

class Dataset;
class TfmCadastraDig;

// The stored fingers of an employee, in finger order.
QList<int> dedosDoColaborador(int idcolaborador, QString *erro = nullptr);
// The lowest finger from 1 to 10 not in `dedos` (in any order, other values
// ignored); 0 when all ten are taken.
int dedoLivre(const QList<int> &dedos);
// Writes (or replaces) the template of one finger; false with the database error.
bool gravaDigital(int idcolaborador, int dedo, const QByteArray &modelo, QString *erro);
bool excluiDigital(int idcolaborador, int dedo, QString *erro);

class GrupoDigitais : public QGroupBox
{
    Q_OBJECT
public:
    // `colaborador`: the employee window's dataset (its key and editing state).
    explicit GrupoDigitais(Dataset *colaborador, QWidget *parent = nullptr);

    // Refills the list with the templates of the employee on display.
    void preenche();

    void adicionar();
    void remover();
    void removerTodos();

    QListWidget *lvDigitais = nullptr;
    QPushButton *btAdicionar = nullptr;
    QPushButton *btRemover = nullptr;
    QPushButton *btRemoverTodos = nullptr;

    // The capture window: the one made at start-up, else one of this group's own.
    TfmCadastraDig *janelaCaptura();

Q_SIGNALS:
    // A capture was stored (or refused) and the list refilled.
    void digitalAdicionada(int dedo);

private:
    int idAtual() const;
    void capturaFechada(int resultado);

    Dataset *m_colaborador;
    QPointer<TfmCadastraDig> m_propria;
    int m_idCaptura = 0;
};

} // namespace kelvo
