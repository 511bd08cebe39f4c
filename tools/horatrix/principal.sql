-- Main database of the Horatrix RH product ("horatrixport"), as far as the
-- Configurador Kelvo reads it: the list of companies.  The HR product keeps
-- more here; only these tables are needed to try and test the integration.
CREATE TABLE controleempresa (
  codigoempresa int NOT NULL,
  documento varchar(20) DEFAULT NULL,
  cei varchar(14) DEFAULT NULL,
  razao varchar(150) DEFAULT NULL,
  PRIMARY KEY (codigoempresa)
);
-- The company register under the name older installations on SQL Server use.
CREATE TABLE empresa (
  codigo int NOT NULL,
  cgc varchar(20) DEFAULT NULL,
  razao varchar(150) DEFAULT NULL,
  cei varchar(14) DEFAULT NULL,
  PRIMARY KEY (codigo)
);
