-- Staff directory (attached as "adresar").
CREATE TABLE "adresar"."T_Zamestnanec_export" (
    "Osc" INTEGER NOT NULL PRIMARY KEY,
    "TitulPred" VARCHAR(50),
    "Jmeno" VARCHAR(100),
    "Prijmeni" VARCHAR(100),
    "TitulZa" VARCHAR(50),
    "UPCislo" INTEGER,
    "Funkce" VARCHAR(40),
    "PrimyNadrizeny" INTEGER,
    "Pracuje" INTEGER,
    "rowguid" VARCHAR(38),
    "DatumVytvoreni" TEXT,
    "AuditorPravo" INTEGER,
    "CeleJmeno" VARCHAR(250),
    "DepartmentName" VARCHAR(500),
    "DepartmentCode" VARCHAR(6),
    "ZobrazWeb" INTEGER,
    "FunkceWeb" VARCHAR(100),
    "UserName" VARCHAR(50)
);
CREATE INDEX "adresar"."IX_T_Zamestnanec_export_UPCislo" ON "T_Zamestnanec_export" ("UPCislo");
CREATE INDEX "adresar"."IX_T_Zamestnanec_export_UserName" ON "T_Zamestnanec_export" ("UserName");

CREATE TABLE "adresar"."T_Zamestnanec" (
    "Osc" INTEGER NOT NULL PRIMARY KEY,
    "Telefon" INTEGER,
    "Linka" INTEGER,
    "Kancelar" VARCHAR(10),
    "Email" VARCHAR(50)
);

CREATE TABLE "adresar"."T_Utvar" (
    "Nazev" VARCHAR(100),
    "Vedouci" INTEGER,
    "Adresa_Ulice" VARCHAR(50),
    "Adresa_CP" VARCHAR(50),
    "Adresa_Obec" VARCHAR(50),
    "Adresa_PSC" INTEGER,
    "Telefon1" INTEGER,
    "Telefon2" INTEGER,
    "Telefon3" INTEGER,
    "Telefon4" INTEGER,
    "Telefon5" INTEGER,
    "Modem" INTEGER,
    "Fax" INTEGER,
    "Email" VARCHAR(100),
    "SpravceSite" INTEGER,
    "ZastupceSpravceSite" INTEGER,
    "IP3" INTEGER,
    "zkratka" VARCHAR(50),
    "NazevUtvaruVen" VARCHAR(100),
    "rowguid" VARCHAR(38) NOT NULL PRIMARY KEY,
    "DatumVytvoreni" TEXT,
    "Zastupce" INTEGER,
    "Poznamka" VARCHAR(1000),
    "UPCisloDlouhe" INTEGER,
    "UPCisloNadrazenyUtvar" INTEGER,
    "ZobrazWeb" INTEGER,
    "Aktivni" INTEGER,
    "Typ" VARCHAR(5)
);
CREATE INDEX "adresar"."IX_T_Utvar_UPCisloDlouhe" ON "T_Utvar" ("UPCisloDlouhe");
