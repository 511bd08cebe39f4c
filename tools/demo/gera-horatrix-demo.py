#!/usr/bin/python3
"""Writes, on standard output, the rows of the demonstration Horatrix RH
databases that scripts/run creates with KELVO_DEMO_HR=1 (the tables come from
tools/horatrix/*.sql).

Company 1 ("emp001") is the employer of both demonstration REPs and has their
employees: most with the PIS written with punctuation, as the HR product
keeps it, one dismissed, one inactive, and one person with a day and an
evening registration.  Company 2 ("emp002") has a punctuated CNPJ and a few
employees of its own.  Its output goes to the mariadb client.
"""
import importlib.machinery
import os
import sys
import types

aqui = os.path.dirname(os.path.abspath(__file__))
# The state generator's file name has hyphens, so it is loaded by path.
_carregador = importlib.machinery.SourceFileLoader("estado", os.path.join(aqui, "gera-estado-demo.py"))
estado = types.ModuleType(_carregador.name)
_carregador.exec_module(estado)


def pis_pontuado(pis11):
    return f"{pis11[0:3]}.{pis11[3:8]}.{pis11[8:10]}-{pis11[10]}"


def q(texto):
    return "'" + texto.replace("\\", "\\\\").replace("'", "''") + "'"


def main():
    cnpj_base = "112223330001"
    cnpj = cnpj_base + estado.digitos_cnpj(cnpj_base)
    out = []
    out.append("USE horatrixport;")
    out.append("INSERT INTO controleempresa (codigoempresa, documento, cei, razao) VALUES "
               f"(1, {q(cnpj)}, '', 'Padaria Pão Dourado Ltda'), "
               "(2, '12.345.678/0001-95', '', 'Mercado Bom Preço Ltda');")
    out.append("INSERT INTO empresa (codigo, cgc, razao, cei) SELECT codigoempresa, documento, razao, cei "
               "FROM controleempresa;")

    out.append("USE emp001;")
    linhas = []
    horarios = []
    for semente, docto0 in ((1, 1000), (2, 3000)):
        for i, nome in enumerate(estado.NOMES):
            base = f"{1200000000 + semente * 1000 + i * 37:010d}"[-10:]
            pis = base + str(estado.digito_pis(base))
            docto = str(docto0 + i)
            ativo, demissao = 0, "NULL"
            if i == 34:
                ativo = 1  # inactive in the HR product
            if i == 35:
                demissao = "'2020-01-31'"  # dismissed long ago
            pis_hr = pis_pontuado(pis) if i % 3 else pis
            linhas.append(f"({q(nome)}, {q(docto)}, {q(pis_hr)}, {q(f'{semente * 100 + i + 1:06d}')}, '', {ativo}, "
                          f"{demissao}, '2020-01-01')")
            horarios.append(f"({q(docto)}, '08:00', '12:00', '13:00', '17:00')")
            if i == 0:
                # The same person also works an evening shift under another registration.
                extra = str(docto0 + 900)
                linhas.append(f"({q(nome)}, {q(extra)}, {q(pis_pontuado(pis))}, '', '', 0, NULL, '2021-01-01')")
                horarios.append(f"({q(extra)}, '18:00', '22:00', '', '')")
    out.append("INSERT INTO arquivo (nom_user, des_docto, pis, memoria, cpf, ativo, demissao, dta_cadastro) VALUES\n"
               + ",\n".join(linhas) + ";")
    out.append("INSERT INTO horariotrab (des_docto, p1, p2, p3, p4) VALUES\n" + ",\n".join(horarios) + ";")

    out.append("USE emp002;")
    outros = ["Roberto Tavares", "Silvia Prado", "Tânia Queiroz"]
    linhas = []
    for i, nome in enumerate(outros):
        base = f"{1900000000 + i * 53:010d}"
        pis = base + str(estado.digito_pis(base))
        linhas.append(f"({q(nome)}, {q(str(500 + i))}, {q(pis_pontuado(pis))}, '', '', 0, NULL, '2022-05-02')")
    out.append("INSERT INTO arquivo (nom_user, des_docto, pis, memoria, cpf, ativo, demissao, dta_cadastro) VALUES\n"
               + ",\n".join(linhas) + ";")
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
