#pragma once
// The database side of the fingerprint transfer: the stored templates of a
// REP's roster, the employees of a device key (the proximity number filled on
// the left with "0" to 8 digits), and the storing of received templates.
// Every value is bound; the statements are the same on both dialects (the key
// is matched against the forms the proximity number can take, not by padding
// the column in SQL).

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kelvo::digitais {

// The device key of a proximity number: 8 digits; empty when the employee has
// none (blank), or it is not up to 8 digits: such an employee has no key (the
// padding would give every one of them 00000000).
QString chaveDaProximidade(const QString &proximidade);

struct DigitalBanco
{
    int idcolaborador = 0;
    int dedo = 0;
    QString digital;
    QString matricula;
    QString proximidade;
    QString nome;
    QString chave() const { return chaveDaProximidade(proximidade); }
};

// The stored templates of the employees on the REP's roster, by matrícula and
// name (qyDigitais).  False with the database error in *erro.
bool digitaisDoColetor(QSqlDatabase db, const QString &codigocoletor, QList<DigitalBanco> *saida,
                       QString *erro = nullptr);

struct ColaboradorChave
{
    int idcolaborador = 0;
    QString nome;
};
// The employees whose proximity number gives this key (more than one: the
// key is ambiguous and nothing is sent or stored for it).
bool colaboradoresDaChave(QSqlDatabase db, const QString &chave, QList<ColaboradorChave> *saida,
                          QString *erro = nullptr);
// The stored templates of the employees of this key (-1 on a database error).
int digitaisDaChave(QSqlDatabase db, const QString &chave);

// One template of an employee, as stored (empty when none).
QString digitalDoColaborador(QSqlDatabase db, int idcolaborador, int dedo);

struct ResultadoGravacao
{
    bool ok = false;
    QString erro;      // the database error when not ok (nothing stored then)
    int gravadas = 0;  // new fingers stored
    int repetidas = 0; // identical to one the employee already has
    int semDedo = 0;   // all ten fingers taken
};
// Stores received templates under the employee, each as the lowest free
// finger, skipping those already stored; all or nothing.
ResultadoGravacao gravaDigitaisRecebidas(QSqlDatabase db, int idcolaborador, const QStringList &digitais);

// One row of the device page: a key, the employee's name ("NÃO CADASTRADO"
// when none), the number of templates of the key in the owner list.
struct LinhaEquipamento
{
    QString chave;
    int quantidade = 0;
    QList<ColaboradorChave> colaboradores; // none, one, or several (ambiguous)
    QString nome() const;
    bool cadastrado() const { return !colaboradores.isEmpty(); }
    bool ambigua() const { return colaboradores.size() > 1; }
};
// The owner list grouped by key, in the order of first occurrence.
QList<LinhaEquipamento> agrupaLista(const QStringList &lista);
// Fills the employees of every row (false on a database error).
bool identificaLinhas(QSqlDatabase db, QList<LinhaEquipamento> *linhas, QString *erro = nullptr);

// Texts shared by the window and the tool.
QString textoSemChave();
QString textoChaveAmbigua(const QString &chave, const QList<ColaboradorChave> &colaboradores);

} // namespace kelvo::digitais
