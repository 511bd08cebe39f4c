/*
 * Binds dataset fields to line edits, fixed-item combos, query-backed combos and check boxes. Each
 * bind call installs sizes and validators, connects the control's user-edit signal to
 * defineValor(), records a Ligacao and shows the current value at once. Dataset record and state
 * changes redraw every binding, and a single value change redraws the bindings of that field.
 * m_mostrando is set while a control writes its own value or during a full redraw, so the
 * valorMudou echo does not rewrite the control being typed in. Controls are read-only or disabled
 * whenever the dataset is not editing.
 */
#include "registers/vinculo.h"

#include "data/dataset.h"
#include "data/modeloconsulta.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace kelvo {

ValidadorCampo::ValidadorCampo(bool maiusculas, FiltroTecla filtro, QObject *parent)
    : QValidator(parent), m_maiusculas(maiusculas), m_filtro(filtro)
{
}

bool ValidadorCampo::aceita(QChar c, FiltroTecla filtro)
{
    // Only ASCII ranges are accepted by the restricted filters, so accented letters, spaces and
    // signs are refused outside Livre.
    const ushort u = c.unicode();
    switch (filtro) {
    case FiltroTecla::Livre:
        return true;
    case FiltroTecla::Digitos:
        return u >= '0' && u <= '9';
    case FiltroTecla::Hexadecimal:
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
    case FiltroTecla::Alfanumerico:
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z');
    }
    return false;
}

QValidator::State ValidadorCampo::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // The hexadecimal filter discards a lower-case letter instead of raising it.
    if (m_filtro == FiltroTecla::Alfanumerico || (m_maiusculas && m_filtro != FiltroTecla::Hexadecimal))
        input = input.toUpper();
    for (const QChar c : std::as_const(input))
        if (!aceita(c, m_filtro))
            return Invalid;
    return Acceptable;
}

VinculoCampos::VinculoCampos(Dataset *ds, QObject *parent) : QObject(parent), m_ds(ds)
{
    connect(ds, &Dataset::registroMudou, this, &VinculoCampos::atualiza);
    connect(ds, &Dataset::estadoMudou, this, &VinculoCampos::atualiza);
    connect(ds, &Dataset::valorMudou, this, [this](const QString &campo) {
        // Skipped when the change came from a bound control: redrawing a text box would strip the
        // trailing space just typed and move the cursor.
        if (m_mostrando)
            return;
        for (const Ligacao &l : std::as_const(m_ligacoes))
            if (l.campo.compare(campo, Qt::CaseInsensitive) == 0)
                mostra(l);
    });
}

void VinculoCampos::marcaObrigatorio(QLabel *rotulo, const QString &campo)
{
    const Campo *c = m_ds->campo(campo);
    if (!rotulo || !c || !c->obrigatorio)
        return;
    QFont f = rotulo->font();
    f.setBold(true);
    rotulo->setFont(f);
    rotulo->setToolTip(QStringLiteral("Campo obrigatório"));
}

QLineEdit *VinculoCampos::liga(QLineEdit *edit, const QString &campo, const OpcoesCampo &opcoes,
                               QLabel *rotulo)
{
    const Campo *c = m_ds->campo(campo);
    // Example: a text column of size 60 with tamanhoMaximo 20 gives 20; with tamanhoMaximo 80 it
    // stays 60; with no column size tamanhoMaximo is used alone.
    int tamanho = c && c->tipo == TipoCampo::Texto ? c->tamanho : 0;
    if (c && c->tipo == TipoCampo::Inteiro)
        tamanho = 9; // fits an int column
    if (opcoes.tamanhoMaximo > 0 && (tamanho == 0 || opcoes.tamanhoMaximo < tamanho))
        tamanho = opcoes.tamanhoMaximo;
    if (tamanho > 0)
        edit->setMaxLength(tamanho);
    FiltroTecla filtro = opcoes.filtro;
    // An integer column with no filter accepts digits only, so a minus sign cannot be typed.
    if (c && c->tipo == TipoCampo::Inteiro && filtro == FiltroTecla::Livre)
        filtro = FiltroTecla::Digitos;
    if (opcoes.maiusculas || filtro != FiltroTecla::Livre)
        edit->setValidator(new ValidadorCampo(opcoes.maiusculas, filtro, edit));
    if (rotulo)
        rotulo->setBuddy(edit);
    marcaObrigatorio(rotulo, campo);
    // textEdited fires only for user typing, not for setText() from mostra(), so showing a record
    // does not write it back.
    connect(edit, &QLineEdit::textEdited, this, [this, campo](const QString &t) {
        m_mostrando = true;
        m_ds->defineValor(campo, t);
        m_mostrando = false;
        Q_EMIT editado(campo);
    });
    m_ligacoes.append({Ligacao::Tipo::Texto, edit, campo, {}, nullptr, {}, {}, {}, {}});
    // The new binding shows the current record right away.
    mostra(m_ligacoes.last());
    return edit;
}

QComboBox *VinculoCampos::ligaLista(QComboBox *combo, const QString &campo,
                                    const QList<QPair<QString, QVariant>> &itens, QLabel *rotulo)
{
    combo->clear();
    for (const auto &i : itens)
        combo->addItem(i.first, i.second);
    if (rotulo)
        rotulo->setBuddy(combo);
    marcaObrigatorio(rotulo, campo);
    // activated fires only on a user choice, never on setCurrentIndex() from mostra().
    connect(combo, &QComboBox::activated, this, [this, combo, campo](int indice) {
        m_mostrando = true;
        m_ds->defineValor(campo, combo->itemData(indice));
        m_mostrando = false;
        Q_EMIT editado(campo);
    });
    m_ligacoes.append({Ligacao::Tipo::Lista, combo, campo, itens, nullptr, {}, {}, {}, {}});
    mostra(m_ligacoes.last());
    return combo;
}

QComboBox *VinculoCampos::ligaConsulta(QComboBox *combo, const QString &campo, ModeloConsulta *modelo,
                                       const QString &colunaTexto, const QString &colunaValor, QLabel *rotulo)
{
    combo->setModel(modelo);
    auto ajustaColuna = [combo, modelo, colunaTexto] {
        // A negative index from colunaPorNome falls back to column 0.
        combo->setModelColumn(qMax(0, modelo->colunaPorNome(colunaTexto)));
    };
    ajustaColuna();
    // A reset changes the rows, so the displayed column and the selected row are recomputed for
    // every binding of this field, compared case-sensitively here.
    connect(modelo, &QAbstractItemModel::modelReset, this, [this, ajustaColuna, campo] {
        ajustaColuna();
        for (const Ligacao &l : std::as_const(m_ligacoes))
            if (l.campo == campo)
                mostra(l);
    });
    if (rotulo)
        rotulo->setBuddy(combo);
    marcaObrigatorio(rotulo, campo);
    connect(combo, &QComboBox::activated, this, [this, modelo, campo, colunaValor](int indice) {
        m_mostrando = true;
        m_ds->defineValor(campo, modelo->valor(indice, colunaValor));
        m_mostrando = false;
        Q_EMIT editado(campo);
    });
    m_ligacoes.append({Ligacao::Tipo::Consulta, combo, campo, {}, modelo, colunaTexto, colunaValor, {}, {}});
    mostra(m_ligacoes.last());
    return combo;
}

QCheckBox *VinculoCampos::ligaMarca(QCheckBox *caixa, const QString &campo, const QString &marcado,
                                    const QString &desmarcado)
{
    connect(caixa, &QCheckBox::clicked, this, [this, caixa, campo, marcado, desmarcado](bool v) {
        if (!m_ds->editando()) {
            // Not editing: the box keeps the stored value.
            for (const Ligacao &l : std::as_const(m_ligacoes))
                if (l.controle == caixa)
                    mostra(l);
            return;
        }
        m_mostrando = true;
        m_ds->defineValor(campo, v ? marcado : desmarcado);
        m_mostrando = false;
        Q_EMIT editado(campo);
    });
    m_ligacoes.append({Ligacao::Tipo::Marca, caixa, campo, {}, nullptr, {}, {}, marcado, desmarcado});
    mostra(m_ligacoes.last());
    return caixa;
}

void VinculoCampos::mostra(const Ligacao &l)
{
    QWidget *w = l.controle;
    if (!w)
        return;
    const bool editando = m_ds->editando();
    const QVariant v = m_ds->valor(l.campo);
    switch (l.tipo) {
    case Ligacao::Tipo::Texto: {
        auto *e = static_cast<QLineEdit *>(w);
        QString t = m_ds->texto(l.campo);
        // Fixed-width columns may come back padded.
        while (t.endsWith(QLatin1Char(' ')))
            t.chop(1);
        // Comparing first avoids setText() resetting the cursor when the value did not change.
        if (e->text() != t)
            e->setText(t);
        e->setReadOnly(!editando);
        break;
    }
    case Ligacao::Tipo::Lista: {
        auto *c = static_cast<QComboBox *>(w);
        int indice = -1;
        for (int i = 0; i < l.itens.size(); ++i)
            if (!v.isNull() && l.itens.at(i).second.toString() == v.toString().trimmed())
                indice = i;
        c->setCurrentIndex(indice);
        c->setEnabled(editando);
        break;
    }
    case Ligacao::Tipo::Consulta: {
        auto *c = static_cast<QComboBox *>(w);
        int indice = -1;
        const int col = l.modelo->colunaPorNome(l.colunaValor);
        // Here the value is compared untrimmed against the value column of each model row.
        for (int i = 0; i < l.modelo->rowCount() && !v.isNull(); ++i)
            if (l.modelo->valor(i, col).toString() == v.toString())
                indice = i;
        c->setCurrentIndex(indice);
        c->setEnabled(editando);
        break;
    }
    case Ligacao::Tipo::Marca: {
        auto *c = static_cast<QCheckBox *>(w);
        // Only a value equal to marcado checks the box; desmarcado, null or any other text leaves
        // it unchecked.
        c->setChecked(v.toString().trimmed() == l.marcado);
        c->setEnabled(editando);
        break;
    }
    }
}

void VinculoCampos::atualiza()
{
    // Any valorMudou raised while redrawing is ignored by the handler above.
    m_mostrando = true;
    for (const Ligacao &l : std::as_const(m_ligacoes))
        mostra(l);
    m_mostrando = false;
}

} // namespace kelvo
