#pragma once
// The iButton reader window: polls the 1-Wire line every 100 ms and shows the
// code cut out of the identifier of the iButton on the reader.

#include "platform/ibutton.h"
#include "registers/leitores/janelaleitor.h"

#include <QTimer>

namespace kelvo {

class TfLerIbutton : public JanelaLeitor
{
    Q_OBJECT
public:
    explicit TfLerIbutton(QWidget *parent = nullptr);
    ~TfLerIbutton() override;

    int porta = 1;         // the n-th 1-Wire bus master
    int tipoAdaptador = 1; // CONFIG/TIPOIBUTTON, read at creation
    int inicioCodigo = 8;  // the code: characters of the identifier from here (1-based) ...
    int tamanhoCodigo = 5; // ... this many

    // The 12 hexadecimal characters of the last iButton read; empty until one is.
    QString identificador() const { return m_identificador; }
    // The code in the large label.
    QString codigo() const { return textoLido(); }
    bool adaptadorPronto() const { return m_pronto; }

    QTimer Timer1;

    // One poll of the line (the timer's work; tests may call it directly).
    void varre();
    // The identifier and code of a ROM text of 16 hexadecimal characters (CRC
    // first, family code last); false for a family-81 device.
    static bool interpretaRom(const QString &rom, int inicio, int tamanho, QString *identificador,
                              QString *codigo);

protected:
    void aoOk() override;
    void done(int r) override;

private:
    void encerra();

    QString m_identificador;
    bool m_pronto = false;
    bool m_encerrado = false;
};

} // namespace kelvo
