-- Invoice book: tables, counters and triggers (SQLite).
CREATE TABLE "SCitace" (
    "Nazev" VARCHAR(50) NOT NULL PRIMARY KEY,
    "Hodnota" INTEGER NOT NULL
);

CREATE TABLE "DfpFakturyCitac" (
    "StrediskoCislo" INTEGER NOT NULL PRIMARY KEY,
    "PosledniCislo" INTEGER NOT NULL
);

CREATE TABLE "DfpFaktury" (
    "FakturaGuid" VARCHAR(38) NOT NULL PRIMARY KEY,
    "FakturaId" INTEGER,
    "StrediskoCislo" INTEGER NOT NULL,
    "Cislo" INTEGER,
    "EvidencniCisloFaktury" VARCHAR(61),
    "DatumPrijeti" TEXT,
    "DatumVystaveniFaktury" TEXT,
    "DatumSplatnostiFaktury" TEXT,
    "CisloFaktury" VARCHAR(50),
    "Dodavatel" VARCHAR(50),
    "UliceDodavatele" VARCHAR(50),
    "MestoDodavatele" VARCHAR(50),
    "PscDodavatele" VARCHAR(50),
    "Ident" VARCHAR(50),
    "Predmet" VARCHAR(300),
    "Castka" REAL,
    "Prilohy" INTEGER,
    "PocetPriloh" INTEGER,
    "VyrizovalOSC" INTEGER,
    "Poznamka" VARCHAR(500),
    "CisloJednaciPosty" VARCHAR(50),
    "DokumentSID" INTEGER,
    "DokumentUID" VARCHAR(20),
    "CisloVerejneZakazky" VARCHAR(100),
    "SystemoveCisloVZ" VARCHAR(20),
    "CisloObjednavky" VARCHAR(100),
    "CisloAkceISU" VARCHAR(10),
    "CisloSmlouvy" VARCHAR(100),
    "FakturaObsahujePozastavku" INTEGER DEFAULT 0,
    "DatumOdeslani" TEXT,
    "DatumVytvoreni" TEXT,
    "DatumZmeny" TEXT,
    "VytvorilOSC" INTEGER,
    "ZmenilOSC" INTEGER,
    "ProgramId" INTEGER DEFAULT 37
);
CREATE UNIQUE INDEX "IX_DfpFaktury_Cislo" ON "DfpFaktury" ("StrediskoCislo", "Cislo");
CREATE INDEX "IX_DfpFaktury_Prijeti" ON "DfpFaktury" ("StrediskoCislo", "DatumPrijeti");
CREATE INDEX "IX_DfpFaktury_CisloFaktury" ON "DfpFaktury" ("StrediskoCislo", "CisloFaktury");
CREATE INDEX "IX_DfpFaktury_DokumentSID" ON "DfpFaktury" ("DokumentSID");

CREATE TRIGGER "DfpFaktury_Vlozeni" AFTER INSERT ON "DfpFaktury" FOR EACH ROW
BEGIN
    INSERT INTO "SCitace" ("Nazev", "Hodnota") VALUES ('DfpFaktury', 1)
        ON CONFLICT ("Nazev") DO UPDATE SET "Hodnota" = "Hodnota" + 1;
    INSERT INTO "DfpFakturyCitac" ("StrediskoCislo", "PosledniCislo")
        VALUES (NEW."StrediskoCislo", COALESCE(NULLIF(NEW."Cislo", 0), 1))
        ON CONFLICT ("StrediskoCislo") DO UPDATE SET "PosledniCislo" =
            CASE WHEN COALESCE(NEW."Cislo", 0) = 0 THEN "PosledniCislo" + 1 ELSE MAX("PosledniCislo", NEW."Cislo") END;
    UPDATE "DfpFaktury" SET
        "FakturaId" = (SELECT "Hodnota" FROM "SCitace" WHERE "Nazev" = 'DfpFaktury'),
        "Cislo" = CASE WHEN COALESCE(NEW."Cislo", 0) = 0
            THEN (SELECT "PosledniCislo" FROM "DfpFakturyCitac" WHERE "StrediskoCislo" = NEW."StrediskoCislo")
            ELSE NEW."Cislo" END,
        "DatumVytvoreni" = COALESCE(NEW."DatumVytvoreni", strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')),
        "DatumZmeny" = COALESCE(NEW."DatumZmeny", NEW."DatumVytvoreni", strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')),
        "EvidencniCisloFaktury" = CASE WHEN COALESCE(NEW."Cislo", 0) = 0
            THEN (SELECT "PosledniCislo" FROM "DfpFakturyCitac" WHERE "StrediskoCislo" = NEW."StrediskoCislo")
            ELSE NEW."Cislo" END || '/' || NEW."StrediskoCislo"
    WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER "DfpFaktury_Zmena" AFTER UPDATE ON "DfpFaktury" FOR EACH ROW
    WHEN OLD."FakturaId" IS NOT NULL AND NEW."DatumZmeny" IS OLD."DatumZmeny"
BEGIN
    UPDATE "DfpFaktury" SET
        "DatumZmeny" = strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
        "EvidencniCisloFaktury" = NEW."Cislo" || '/' || NEW."StrediskoCislo"
    WHERE rowid = NEW.rowid;
END;

CREATE TABLE "DfpFakturyUcetniPolozky" (
    "FakturaUcetniPolozkaGuid" VARCHAR(38) NOT NULL PRIMARY KEY,
    "FakturaUcetniPolozkaId" INTEGER,
    "FakturaGuid" VARCHAR(38) NOT NULL REFERENCES "DfpFaktury" ("FakturaGuid") ON DELETE CASCADE,
    "Castka" REAL,
    "StrediskoKod" INTEGER,
    "UcetKod" VARCHAR(6),
    "TypCinnostiKod" VARCHAR(2),
    "MajetekId" VARCHAR(50),
    "ZdrojFinancovaniKod" VARCHAR(10),
    "DatumVytvoreni" TEXT,
    "DatumZmeny" TEXT,
    "VytvorilOSC" INTEGER,
    "ZmenilOSC" INTEGER
);
CREATE INDEX "IX_DfpFakturyUcetniPolozky_Faktura" ON "DfpFakturyUcetniPolozky" ("FakturaGuid");

CREATE TABLE "DfpFakturyRozpoctovePolozky" (
    "FakturaRozpoctovaPolozkaGuid" VARCHAR(38) NOT NULL PRIMARY KEY,
    "FakturaRozpoctovaPolozkaId" INTEGER,
    "FakturaGuid" VARCHAR(38) NOT NULL REFERENCES "DfpFaktury" ("FakturaGuid") ON DELETE CASCADE,
    "Castka" REAL,
    "RozpoctovaJednotkaKod" INTEGER,
    "ParagrafKod" VARCHAR(4),
    "RozpoctovaPolozkaKod" VARCHAR(7),
    "AkceKod" VARCHAR(20),
    "TypPraceKod" VARCHAR(3),
    "CisloJednaciZPRK" VARCHAR(50),
    "DatumVytvoreni" TEXT,
    "DatumZmeny" TEXT,
    "VytvorilOSC" INTEGER,
    "ZmenilOSC" INTEGER
);
CREATE INDEX "IX_DfpFakturyRozpoctovePolozky_Faktura" ON "DfpFakturyRozpoctovePolozky" ("FakturaGuid");

CREATE TRIGGER "DfpFakturyUcetniPolozky_Vlozeni" AFTER INSERT ON "DfpFakturyUcetniPolozky" FOR EACH ROW
BEGIN
    INSERT INTO "SCitace" ("Nazev", "Hodnota") VALUES ('DfpFakturyUcetniPolozky', 1)
        ON CONFLICT ("Nazev") DO UPDATE SET "Hodnota" = "Hodnota" + 1;
    UPDATE "DfpFakturyUcetniPolozky" SET
        "FakturaUcetniPolozkaId" = (SELECT "Hodnota" FROM "SCitace" WHERE "Nazev" = 'DfpFakturyUcetniPolozky'),
        "DatumVytvoreni" = COALESCE(NEW."DatumVytvoreni", strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')),
        "DatumZmeny" = COALESCE(NEW."DatumZmeny", NEW."DatumVytvoreni", strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'))
    WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER "DfpFakturyUcetniPolozky_Zmena" AFTER UPDATE ON "DfpFakturyUcetniPolozky" FOR EACH ROW
    WHEN OLD."FakturaUcetniPolozkaId" IS NOT NULL AND NEW."DatumZmeny" IS OLD."DatumZmeny"
BEGIN
    UPDATE "DfpFakturyUcetniPolozky" SET "DatumZmeny" = strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')
    WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER "DfpFakturyRozpoctovePolozky_Vlozeni" AFTER INSERT ON "DfpFakturyRozpoctovePolozky" FOR EACH ROW
BEGIN
    INSERT INTO "SCitace" ("Nazev", "Hodnota") VALUES ('DfpFakturyRozpoctovePolozky', 1)
        ON CONFLICT ("Nazev") DO UPDATE SET "Hodnota" = "Hodnota" + 1;
    UPDATE "DfpFakturyRozpoctovePolozky" SET
        "FakturaRozpoctovaPolozkaId" = (SELECT "Hodnota" FROM "SCitace" WHERE "Nazev" = 'DfpFakturyRozpoctovePolozky'),
        "DatumVytvoreni" = COALESCE(NEW."DatumVytvoreni", strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')),
        "DatumZmeny" = COALESCE(NEW."DatumZmeny", NEW."DatumVytvoreni", strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'))
    WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER "DfpFakturyRozpoctovePolozky_Zmena" AFTER UPDATE ON "DfpFakturyRozpoctovePolozky" FOR EACH ROW
    WHEN OLD."FakturaRozpoctovaPolozkaId" IS NOT NULL AND NEW."DatumZmeny" IS OLD."DatumZmeny"
BEGIN
    UPDATE "DfpFakturyRozpoctovePolozky" SET "DatumZmeny" = strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')
    WHERE rowid = NEW.rowid;
END;

CREATE TABLE "DfpKontaktniAdresy" (
    "KontaktniAdresaGuid" VARCHAR(38) NOT NULL PRIMARY KEY,
    "Osc" INTEGER NOT NULL,
    "Nazev" VARCHAR(50),
    "Ulice" VARCHAR(30),
    "Obec" VARCHAR(30),
    "Psc" VARCHAR(10),
    "Poznamka" VARCHAR(255),
    "DatumVytvoreni" TEXT,
    "DatumPoslednihoPouziti" TEXT,
    "PocetPouziti" INTEGER DEFAULT 0,
    "AutomatickyNemazat" INTEGER DEFAULT 0
);
CREATE INDEX "IX_DfpKontaktniAdresy_Osc" ON "DfpKontaktniAdresy" ("Osc");

CREATE TRIGGER "DfpKontaktniAdresy_Vlozeni" AFTER INSERT ON "DfpKontaktniAdresy" FOR EACH ROW
    WHEN NEW."DatumVytvoreni" IS NULL
BEGIN
    UPDATE "DfpKontaktniAdresy" SET "DatumVytvoreni" = strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime')
    WHERE rowid = NEW.rowid;
END;

-- Code tables.
CREATE TABLE "CfpStrediska" ("StrediskoKod" INTEGER NOT NULL PRIMARY KEY, "Text" VARCHAR(50));
CREATE TABLE "CfpUcty" (
    "UcetKod" VARCHAR(6) NOT NULL PRIMARY KEY,
    "Text" VARCHAR(60),
    "ParagrafKod" VARCHAR(4),
    "RozpoctovaPolozkaKod" VARCHAR(7),
    "AkceKod" VARCHAR(20),
    "NASTROJ" VARCHAR(20),
    "PODKLJEDN" VARCHAR(10),
    "PODMNOZ" VARCHAR(20),
    "UCEL" VARCHAR(20),
    "ZDROJ" VARCHAR(10)
);
CREATE TABLE "CfpParagrafy" ("ParagrafKod" VARCHAR(4) NOT NULL PRIMARY KEY, "Text" VARCHAR(30));
CREATE TABLE "CfpRozpoctovePolozky" ("RozpoctovaPolozkaKod" VARCHAR(7) NOT NULL PRIMARY KEY, "Text" VARCHAR(70));
CREATE TABLE "CfpParagrafyToRozpoctovePolozky" (
    "ParagrafKod" VARCHAR(4) NOT NULL,
    "RozpoctovaPolozkaKod" VARCHAR(7) NOT NULL,
    PRIMARY KEY ("ParagrafKod", "RozpoctovaPolozkaKod")
);
CREATE TABLE "CfpTypyPraci" ("TypPraceKod" VARCHAR(3) NOT NULL PRIMARY KEY, "Text" VARCHAR(50));
CREATE TABLE "CfpRozpoctovePolozkyToTypyPraci" (
    "RozpoctovaPolozkaKod" VARCHAR(7) NOT NULL,
    "TypPraceKod" VARCHAR(3) NOT NULL,
    PRIMARY KEY ("RozpoctovaPolozkaKod", "TypPraceKod")
);
CREATE TABLE "CfpAkce" ("AkceKod" VARCHAR(20) NOT NULL PRIMARY KEY, "Text" VARCHAR(50));
CREATE TABLE "CfpTypyCinnosti" ("TypCinnostiKod" VARCHAR(2) NOT NULL PRIMARY KEY, "Text" VARCHAR(50));
CREATE TABLE "CfpZdrojeFinancovani" ("ZdrojFinancovaniKod" VARCHAR(10) NOT NULL PRIMARY KEY, "Text" VARCHAR(50));
CREATE TABLE "CfpRozpoctoveJednotky" ("RozpoctovaJednotkaKod" INTEGER NOT NULL PRIMARY KEY, "Text" VARCHAR(50));

CREATE TABLE "CZakazkyFaktury" (
    "SystemoveCisloVZ" VARCHAR(20) NOT NULL PRIMARY KEY,
    "TypProVykazy" VARCHAR(20),
    "Cislo" VARCHAR(250),
    "ICOViteznehoDodavatele" VARCHAR(20),
    "NazevViteznehoDodavatele" VARCHAR(500),
    "UPCisloDlouhe" INTEGER,
    "Blocked" INTEGER DEFAULT 0
);

CREATE TABLE "CAdresyUP" (
    "UPCisloDlouhe" INTEGER NOT NULL PRIMARY KEY,
    "UPCislo" INTEGER,
    "Ulice" VARCHAR(50),
    "PSC" INTEGER,
    "Mesto" VARCHAR(50),
    "MestoKde" VARCHAR(50),
    "Mesto6pad" VARCHAR(50),
    "NazevUPven" VARCHAR(50),
    "Email" VARCHAR(50),
    "Ve" VARCHAR(2),
    "PuvodniUP" VARCHAR(50),
    "UPCisloHlavni" INTEGER,
    "SERVERUP" VARCHAR(50),
    "UPCisloKraje" INTEGER,
    "Pro" VARCHAR(3),
    "Utvar" VARCHAR(50),
    "UPCisloSlejvani" INTEGER,
    "UPCisloSidlo" INTEGER,
    "ServerDisk" VARCHAR(50)
);
CREATE INDEX "IX_CAdresyUP_UPCislo" ON "CAdresyUP" ("UPCislo");

CREATE TABLE "CPSC" (
    "NazevObce" VARCHAR(50),
    "NazevPosty" VARCHAR(50),
    "KodOkresu" VARCHAR(6),
    "NazevOkresu" VARCHAR(50),
    "Nazev2" VARCHAR(50),
    "PSC" INTEGER
);
CREATE INDEX "IX_CPSC_NazevObce" ON "CPSC" ("NazevObce");

CREATE TABLE "STiskoveSestavy" (
    "ProgramId" INTEGER NOT NULL,
    "TiskovaSestavaId" INTEGER NOT NULL,
    "BLOB" BLOB,
    "NazevSestavy" VARCHAR(50),
    PRIMARY KEY ("ProgramId", "TiskovaSestavaId")
);

CREATE TABLE "SVerzeDatabaze" (
    "SVerzeDatabazeId" INTEGER PRIMARY KEY AUTOINCREMENT,
    "ProgramId" INTEGER NOT NULL,
    "VerzeDb" VARCHAR(15) NOT NULL,
    "VerzePrg" VARCHAR(15) NOT NULL,
    "DatumACasAktualizece" TEXT NOT NULL
);

INSERT INTO "SVerzeDatabaze" ("ProgramId", "VerzeDb", "VerzePrg", "DatumACasAktualizece")
VALUES (37, '1.0.2.0', '1.0.2.2', strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'));
