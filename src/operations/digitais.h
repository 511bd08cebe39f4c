#pragma once
// The fingerprint transfer flows of a registered first-generation REP: the
// device's template list, Enviar (count and erase once per employee, then one
// send per template, a pause between rows), Receber (into tbdigital) and
// Excluir.  Each device call is one conversation of the runner (ConversaREP)
// on a fresh engine; the first of a run checks that the device on the line is
// this REP.  Failures of a row are kept on the row and do not stop the run.
// Used by the transfer window and by kelvo-rep.

#include "operations/conversarep.h"
#include "operations/digitaisbanco.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QTimer>
#include <functional>

namespace kelvo {

// The row icons of both lists.
enum class IconeDigital : int
{
    Neutro = 0,
    Feito = 1,
    Falhou = 2,
    Transferindo = 3,
    Apagando = 4,
    NaoCadastrado = 5,
    Aviso = 6, // done, but not all is as the user expects (the status says why)
};

// One row of either list as a run sees it.
struct ItemDigital
{
    QString chave;         // the device key ("" for an employee without card)
    int idcolaborador = 0; // stored template rows
    int dedo = 0;
    QString nome;
    IconeDigital icone = IconeDigital::Neutro;
    QString situacao;
};

// The message shown for a failed result: the table's message of its code, or
// (for the program's own codes, which the table does not name) its text.
QString mensagemDeFalha(const QString &retorno);
// Fingerprint transfer talks the first-generation protocol; another model
// gets this message and nothing is done.
QString mensagemModeloSemDigitais(const QString &modelo);

class FluxoDigitais : public QObject
{
    Q_OBJECT
public:
    enum class Acao
    {
        Nenhuma,
        Listar,
        Enviar,
        Receber,
        Excluir
    };

    explicit FluxoDigitais(QSqlDatabase db, QObject *parent = nullptr);

    void defineFabrica(FabricaMotor fabrica) { m_conversa.defineFabrica(std::move(fabrica)); }
    void definePausaEnvio(int ms) { m_pausaEnvio = ms; }

    // Each returns false when nothing started (a run going on, a model other
    // than "REP": falha() says why); otherwise `concluida` follows.
    bool listar(const ColetorREP &coletor);
    bool enviar(const ColetorREP &coletor, const QList<ItemDigital> &itens);
    bool receber(const ColetorREP &coletor, const QList<ItemDigital> &itens);
    bool excluir(const ColetorREP &coletor, const QList<ItemDigital> &itens);

    bool emAndamento() const { return m_acao != Acao::Nenhuma; }
    MotorREP *motor() const { return m_conversa.motor(); }
    Acao acao() const { return m_ultimaAcao; }

    // The rows of the last run with their icons and status texts.
    const QList<ItemDigital> &itens() const { return m_itens; }
    // The device list of the last Listar: rows by key, and the entries of the owner list.
    const QList<digitais::LinhaEquipamento> &linhasEquipamento() const { return m_linhas; }
    int entradasEquipamento() const { return m_entradas; }
    // Why the last run failed as a whole (status, another device, the listing,
    // the database); empty when it ran.
    QString falha() const { return m_falha; }
    // Every row done (or, for Listar, the list read).
    bool sucesso() const;
    // Templates the last Receber stored in the database.
    int gravadas() const { return m_gravadas; }

Q_SIGNALS:
    // For the exchange window (mostraConversa): one engine per device call,
    // the run's end.
    void motorCriado(kelvo::MotorREP *motor);
    void conversaEncerrada();
    void itemAlterado(int indice);
    void progresso(int valor, int maximo);
    void concluida();

private:
    enum class Passo
    {
        Nenhum,
        Lista,
        Contagem,
        Apaga,
        Envio,
        Recebe,
        Exclui
    };
    bool comeca(Acao acao, const ColetorREP &coletor, const QList<ItemDigital> &itens);
    void proximoItem();
    void processaItem();
    void conversa(Passo passo, const QString &chave, const QString &digital = QString());
    void aoConcluir();
    void defineItem(int i, IconeDigital icone, const QString &situacao);
    void termina(const QString &falha = QString());

    QSqlDatabase m_db;
    ConversaREP m_conversa;
    QTimer m_pausa;
    int m_pausaEnvio = 400;
    ColetorREP m_coletor;
    Acao m_acao = Acao::Nenhuma;
    Acao m_ultimaAcao = Acao::Nenhuma;
    Passo m_passo = Passo::Nenhum;
    bool m_statusVerificado = false;
    QList<ItemDigital> m_itens;
    QList<int> m_fila; // indexes still to run
    int m_atual = -1;
    int m_feitos = 0;
    int m_total = 0;
    int m_gravadas = 0;
    QString m_chaveAnterior;
    QHash<QString, QString> m_falhaPreparo; // key -> why its old templates may remain
    QHash<int, QString> m_digitais;         // row -> its stored template (Enviar)
    QHash<int, int> m_idsRecebe;            // row -> the employee that receives (Receber)
    QList<digitais::LinhaEquipamento> m_linhas;
    int m_entradas = 0;
    QString m_falha;
};

} // namespace kelvo
