#pragma once
// "Integração com Horatrix RH": the integration level and whether the window
// shows at start-up.  Opens on INTEGRA/NIVEL and INTEGRA/EXIBIR; "OK" writes
// both, "Cancelar" and Esc write nothing.

#include <QDialog>

class QButtonGroup;
class QCheckBox;

namespace kelvo {

class TfIntegracao : public QDialog
{
    Q_OBJECT
public:
    explicit TfIntegracao(QWidget *parent = nullptr);
    int nivel() const;
    void defineNivel(int nivel);
    QCheckBox *cbExibir() const { return m_exibir; }

    void accept() override;

private:
    QButtonGroup *m_niveis;
    QCheckBox *m_exibir;
};

// Shows the window modally (start-up and the Configurações menu).
void mostraIntegracao(QWidget *parent = nullptr);

} // namespace kelvo
