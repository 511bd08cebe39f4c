-- One company database of the Horatrix RH product ("emp" + three-digit company
-- code): its employees, their working hours and the punches it receives.
CREATE TABLE arquivo (
  id int NOT NULL AUTO_INCREMENT,
  nom_user varchar(80) NOT NULL,
  des_docto varchar(20) NOT NULL,
  pis varchar(20) DEFAULT NULL,
  memoria varchar(16) DEFAULT NULL,
  cpf varchar(14) DEFAULT NULL,
  ativo int NOT NULL DEFAULT 0,
  demissao date DEFAULT NULL,
  dta_cadastro date NOT NULL,
  PRIMARY KEY (id),
  KEY ix_arquivo_pis (pis),
  KEY ix_arquivo_docto (des_docto)
);
-- Working hours of a registration: first shift p1-p2, second shift p3-p4
-- (empty for a single shift).
CREATE TABLE horariotrab (
  des_docto varchar(20) NOT NULL,
  p1 varchar(5) NOT NULL DEFAULT '',
  p2 varchar(5) NOT NULL DEFAULT '',
  p3 varchar(5) NOT NULL DEFAULT '',
  p4 varchar(5) NOT NULL DEFAULT '',
  PRIMARY KEY (des_docto)
);
CREATE TABLE pontos (
  id int NOT NULL AUTO_INCREMENT,
  matricula varchar(20) NOT NULL,
  dia date NOT NULL,
  horabatida varchar(5) NOT NULL,
  controle char(1) DEFAULT NULL,
  ccusttrab varchar(10) DEFAULT NULL,
  rep varchar(17) DEFAULT NULL,
  nsr int DEFAULT NULL,
  origemcontrole char(1) DEFAULT NULL,
  PRIMARY KEY (id),
  KEY ix_pontos_nsr_rep (nsr, rep),
  KEY ix_pontos_dia (matricula, dia)
);
DELIMITER $$
-- The day's schedule of a registration: one row, p1 to p4 as "hh:mm" texts
-- (empty when the registration has no schedule that day; none on Sundays).
CREATE PROCEDURE splistahoratrabdodia(IN pdia date, IN pmatricula varchar(20))
BEGIN
  SELECT coalesce(h.p1, '') AS p1, coalesce(h.p2, '') AS p2, coalesce(h.p3, '') AS p3,
         coalesce(h.p4, '') AS p4
  FROM (SELECT 1 AS um) x
  LEFT JOIN horariotrab h ON h.des_docto = pmatricula AND dayofweek(pdia) <> 1;
END$$
DELIMITER ;
