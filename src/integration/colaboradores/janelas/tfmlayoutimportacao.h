#pragma once
// "Layout de importação de colaboradores": the single tbimportacolab row
// (position and length of name, enrolment, PIS and iButton code on an import
// line).  "OK" saves and logs; "&Retorna" closes without saving.

#include <QDialog>

class QAction;
class QSpinBox;

namespace kelvo {

class TFmLayoutImportacao : public QDialog
{
    Q_OBJECT
public:
    explicit TFmLayoutImportacao(QWidget *parent = nullptr);

    // False when the row could not be read (the message was shown).
    bool carregado() const { return m_carregado; }
    // "OK": saves the row; false when it was not saved (message shown).
    bool grava();

    QSpinBox *PosNome, *QtdNome, *PosMatricula, *QtdMatricula, *PosPIS, *QtdPIS, *PosIButton, *QtdIbutton;
    QAction *actOK;
    QAction *actRetorna;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool m_carregado = false;
};

void abreLayoutImportacao(QWidget *parent);

} // namespace kelvo
