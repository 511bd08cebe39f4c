#pragma once
// The binder between a register window's controls and the fields of its
// dataset.  An edit box takes the field's size as its length limit, the
// field's required mark on its label, an optional key filter and upper case;
// typing writes the field, and every change of record or state shows the
// dataset's values again.  Controls are editable only while the dataset is
// editing or inserting (typing never starts an edit by itself).

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QValidator>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace kelvo {

class Dataset;
class ModeloConsulta;

// Characters an edit box accepts (besides backspace and the editing keys).
enum class FiltroTecla
{
    Livre,
    Digitos,      // 0-9
    Hexadecimal,  // 0-9 and A-F (upper case only: a lower-case letter is discarded)
    Alfanumerico, // 0-9 and A-Z (a lower-case letter becomes upper case)
};

// Upper case and key filter as a validator, so pasted text obeys them too.
class ValidadorCampo : public QValidator
{
    Q_OBJECT
public:
    ValidadorCampo(bool maiusculas, FiltroTecla filtro, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    static bool aceita(QChar c, FiltroTecla filtro);

private:
    bool m_maiusculas;
    FiltroTecla m_filtro;
};

struct OpcoesCampo
{
    bool maiusculas = false;
    FiltroTecla filtro = FiltroTecla::Livre;
    int tamanhoMaximo = 0; // a limit below the field's size (0: the field's size)
};

class VinculoCampos : public QObject
{
    Q_OBJECT
public:
    explicit VinculoCampos(Dataset *ds, QObject *parent = nullptr);

    Dataset *dataset() const { return m_ds; }

    QLineEdit *liga(QLineEdit *edit, const QString &campo, const OpcoesCampo &opcoes = {},
                    QLabel *rotulo = nullptr);
    // A fixed list: each entry's text shows, its value is stored.
    QComboBox *ligaLista(QComboBox *combo, const QString &campo, const QList<QPair<QString, QVariant>> &itens,
                         QLabel *rotulo = nullptr);
    // A lookup list over a query's rows: column `colunaTexto` shows, `colunaValor` is stored.
    QComboBox *ligaConsulta(QComboBox *combo, const QString &campo, ModeloConsulta *modelo,
                            const QString &colunaTexto, const QString &colunaValor, QLabel *rotulo = nullptr);
    QCheckBox *ligaMarca(QCheckBox *caixa, const QString &campo, const QString &marcado = QStringLiteral("S"),
                         const QString &desmarcado = QStringLiteral("N"));

    // Shows the dataset's values and state again.
    void atualiza();

Q_SIGNALS:
    // A value was written from a control (the field's name).
    void editado(const QString &campo);

private:
    struct Ligacao
    {
        enum class Tipo
        {
            Texto,
            Lista,
            Consulta,
            Marca
        };
        Tipo tipo;
        QPointer<QWidget> controle;
        QString campo;
        QList<QPair<QString, QVariant>> itens; // Lista
        ModeloConsulta *modelo = nullptr;      // Consulta
        QString colunaTexto, colunaValor;
        QString marcado, desmarcado; // Marca
    };
    void marcaObrigatorio(QLabel *rotulo, const QString &campo);
    void mostra(const Ligacao &l);

    Dataset *m_ds;
    QList<Ligacao> m_ligacoes;
    bool m_mostrando = false;
};

} // namespace kelvo
