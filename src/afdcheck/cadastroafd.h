#pragma once
// The registered companies and REPs the checker compares an AFD header with,
// read once from the program's database.

#include "afdcheck/verificaafd.h"

#include <QSqlDatabase>

namespace kelvo {

// Reads every company's CPF/CNPJ and every REP's number.  A document matches
// with its letters kept and leading zeros ignored; a REP number likewise.  On a
// database error the lookups are left empty (the check is then left out) and
// *erro says why.
CadastroAFD cadastroDoBanco(const QSqlDatabase &db, QString *erro = nullptr);

} // namespace kelvo
