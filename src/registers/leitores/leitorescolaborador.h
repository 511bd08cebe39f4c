#pragma once
// What the identifier readers and the fingerprint list add to the employee
// window: the iButton button beside "Código(ibutton)", the card button beside
// "Proximidade", and the group "Digitais".  The buttons act only while the
// employee is being edited or inserted; a reading is written into the record
// only when the operator accepts it and it is not empty.

#include <QObject>
#include <QPointer>

class QBoxLayout;
class QToolButton;
class QWidget;

namespace kelvo {

class Dataset;
class GrupoDigitais;
class TfLerIbutton;
class TfLeitorSerial;

class LeitoresColaborador : public QObject
{
    Q_OBJECT
public:
    // `janela` owns everything made here; the layouts are the places the
    // employee window leaves for the buttons and the group.
    LeitoresColaborador(Dataset *colaborador, QBoxLayout *areaIButton, QBoxLayout *areaProximidade,
                        QBoxLayout *areaDigitais, QWidget *janela);

    QToolButton *btIButton = nullptr;
    QToolButton *btProximidade = nullptr;
    GrupoDigitais *digitais = nullptr;

    void leIButton();
    void leProximidade();

    // The reader window on screen (tests drive it); null when none is.
    TfLerIbutton *janelaIButton() const;
    TfLeitorSerial *janelaCartao() const;

private:
    Dataset *m_colaborador;
    QWidget *m_janela;
    QPointer<TfLerIbutton> m_ibutton;
    QPointer<TfLeitorSerial> m_cartao;
};

} // namespace kelvo
