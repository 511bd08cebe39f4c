#pragma once
// The fingerprint template store of the simulated first-generation REP: per
// matrícula (8 digits) at most ten templates of 384 bytes, a capacity for the
// whole device, and the answers to the five template requests.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace kelvo::sim {

struct TemplatesRep1
{
    QMap<QString, QList<QByteArray>> porMatricula; // "00001234" -> templates in order
    int capacidade = 3000;                         // templates the device holds

    int total() const;
    int quantidade(const QString &matricula) const { return porMatricula.value(matricula).size(); }
    // Adds one template; "!OK", "!BF" (device full) or "!FL" (ten for this matrícula).
    QByteArray adiciona(const QString &matricula, const QByteArray &modelo);
};

struct DefeitosTemplatesRep1
{
    bool recusaApagar = false; // "!ER" to the erase request
    QByteArray recusaEnvio;    // "!BF" or "!FL" instead of storing a sent template
    // Matrículas whose count reply carries bytes that are not two decimal digits.
    QStringList contagemInvalida;
};

// The 8 digits of a packed matrícula as requests carry it (first pair first).
QString matriculaDoPedido(const QByteArray &bcd4);
// The owner list: one entry per template, each with its last pair first, then LF.
QByteArray respostaListaTemplates(const TemplatesRep1 &t);
// The count: four bytes of two decimal digits each, most significant first, and two unused.
QByteArray respostaNumTemplates(const TemplatesRep1 &t, const QString &matricula);
// All templates of the matrícula in order and two closing bytes (their 16-bit sum).
QByteArray respostaRecebeBiometria(const TemplatesRep1 &t, const QString &matricula);
// The template data after the go-ahead: 384 bytes and their 8-bit sum as two
// hexadecimal digits.  Empty when the sum does not match.
QByteArray modeloDosDados(const QByteArray &dados);
constexpr int TamanhoDadosTemplate = 384 + 2;

} // namespace kelvo::sim
