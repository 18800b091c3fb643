-- Invoice book and staff directory (PostgreSQL): schemas, tables, counters and triggers.
CREATE SCHEMA IF NOT EXISTS dbo;
CREATE SCHEMA IF NOT EXISTS adresar;

CREATE SEQUENCE dbo."DfpFaktury_FakturaId";
CREATE SEQUENCE dbo."DfpFakturyUcetniPolozky_Id";
CREATE SEQUENCE dbo."DfpFakturyRozpoctovePolozky_Id";

CREATE TABLE dbo."DfpFakturyCitac" (
    "StrediskoCislo" integer NOT NULL PRIMARY KEY,
    "PosledniCislo" integer NOT NULL
);

CREATE TABLE dbo."DfpFaktury" (
    "FakturaGuid" varchar(38) NOT NULL PRIMARY KEY,
    "FakturaId" integer,
    "StrediskoCislo" integer NOT NULL,
    "Cislo" integer,
    "EvidencniCisloFaktury" varchar(61),
    "DatumPrijeti" timestamp(3),
    "DatumVystaveniFaktury" timestamp(3),
    "DatumSplatnostiFaktury" timestamp(3),
    "CisloFaktury" varchar(50),
    "Dodavatel" varchar(50),
    "UliceDodavatele" varchar(50),
    "MestoDodavatele" varchar(50),
    "PscDodavatele" varchar(50),
    "Ident" varchar(50),
    "Predmet" varchar(300),
    "Castka" numeric(19,4),
    "Prilohy" smallint,
    "PocetPriloh" integer,
    "VyrizovalOSC" smallint,
    "Poznamka" varchar(500),
    "CisloJednaciPosty" varchar(50),
    "DokumentSID" bigint,
    "DokumentUID" varchar(20),
    "CisloVerejneZakazky" varchar(100),
    "SystemoveCisloVZ" varchar(20),
    "CisloObjednavky" varchar(100),
    "CisloAkceISU" varchar(10),
    "CisloSmlouvy" varchar(100),
    "FakturaObsahujePozastavku" boolean DEFAULT false,
    "DatumOdeslani" timestamp(3),
    "DatumVytvoreni" timestamp(3),
    "DatumZmeny" timestamp(3),
    "VytvorilOSC" smallint,
    "ZmenilOSC" smallint,
    "ProgramId" smallint DEFAULT 37
);
CREATE UNIQUE INDEX "IX_DfpFaktury_Cislo" ON dbo."DfpFaktury" ("StrediskoCislo", "Cislo");
CREATE INDEX "IX_DfpFaktury_Prijeti" ON dbo."DfpFaktury" ("StrediskoCislo", "DatumPrijeti");
CREATE INDEX "IX_DfpFaktury_CisloFaktury" ON dbo."DfpFaktury" ("StrediskoCislo", "CisloFaktury");
CREATE INDEX "IX_DfpFaktury_DokumentSID" ON dbo."DfpFaktury" ("DokumentSID");

-- Numbers an invoice: a new one written with Cislo 0 (or null) takes the next number of its cost
-- centre from the counter row, which stays locked until the transaction ends.
CREATE FUNCTION dbo."DfpFaktury_Cislovani"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        NEW."FakturaId" := nextval('dbo."DfpFaktury_FakturaId"');
        IF COALESCE(NEW."Cislo", 0) = 0 THEN
            INSERT INTO dbo."DfpFakturyCitac" AS c ("StrediskoCislo", "PosledniCislo")
            VALUES (NEW."StrediskoCislo", 1)
            ON CONFLICT ("StrediskoCislo") DO UPDATE SET "PosledniCislo" = c."PosledniCislo" + 1
            RETURNING c."PosledniCislo" INTO NEW."Cislo";
        ELSE
            INSERT INTO dbo."DfpFakturyCitac" AS c ("StrediskoCislo", "PosledniCislo")
            VALUES (NEW."StrediskoCislo", NEW."Cislo")
            ON CONFLICT ("StrediskoCislo") DO UPDATE SET "PosledniCislo" = GREATEST(c."PosledniCislo", EXCLUDED."PosledniCislo");
        END IF;
        NEW."DatumVytvoreni" := COALESCE(NEW."DatumVytvoreni", localtimestamp(3));
        NEW."DatumZmeny" := COALESCE(NEW."DatumZmeny", NEW."DatumVytvoreni");
    ELSE
        NEW."FakturaId" := OLD."FakturaId";
        IF NEW."DatumZmeny" IS NOT DISTINCT FROM OLD."DatumZmeny" THEN
            NEW."DatumZmeny" := localtimestamp(3);
        END IF;
    END IF;
    NEW."EvidencniCisloFaktury" := NEW."Cislo"::text || '/' || NEW."StrediskoCislo"::text;
    RETURN NEW;
END $$;
CREATE TRIGGER "DfpFaktury_Cislovani" BEFORE INSERT OR UPDATE ON dbo."DfpFaktury"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFaktury_Cislovani"();

CREATE TABLE dbo."DfpFakturyUcetniPolozky" (
    "FakturaUcetniPolozkaGuid" varchar(38) NOT NULL PRIMARY KEY,
    "FakturaUcetniPolozkaId" integer,
    "FakturaGuid" varchar(38) NOT NULL REFERENCES dbo."DfpFaktury" ("FakturaGuid") ON DELETE CASCADE,
    "Castka" numeric(19,4),
    "StrediskoKod" integer,
    "UcetKod" varchar(6),
    "TypCinnostiKod" varchar(2),
    "MajetekId" varchar(50),
    "ZdrojFinancovaniKod" varchar(10),
    "DatumVytvoreni" timestamp(3),
    "DatumZmeny" timestamp(3),
    "VytvorilOSC" smallint,
    "ZmenilOSC" smallint
);
CREATE INDEX "IX_DfpFakturyUcetniPolozky_Faktura" ON dbo."DfpFakturyUcetniPolozky" ("FakturaGuid");

CREATE TABLE dbo."DfpFakturyRozpoctovePolozky" (
    "FakturaRozpoctovaPolozkaGuid" varchar(38) NOT NULL PRIMARY KEY,
    "FakturaRozpoctovaPolozkaId" integer,
    "FakturaGuid" varchar(38) NOT NULL REFERENCES dbo."DfpFaktury" ("FakturaGuid") ON DELETE CASCADE,
    "Castka" numeric(19,4),
    "RozpoctovaJednotkaKod" integer,
    "ParagrafKod" varchar(4),
    "RozpoctovaPolozkaKod" varchar(7),
    "AkceKod" varchar(20),
    "TypPraceKod" varchar(3),
    "CisloJednaciZPRK" varchar(50),
    "DatumVytvoreni" timestamp(3),
    "DatumZmeny" timestamp(3),
    "VytvorilOSC" smallint,
    "ZmenilOSC" smallint
);
CREATE INDEX "IX_DfpFakturyRozpoctovePolozky_Faktura" ON dbo."DfpFakturyRozpoctovePolozky" ("FakturaGuid");

CREATE FUNCTION dbo."DfpFakturyUcetniPolozky_Audit"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        NEW."FakturaUcetniPolozkaId" := nextval('dbo."DfpFakturyUcetniPolozky_Id"');
        NEW."DatumVytvoreni" := COALESCE(NEW."DatumVytvoreni", localtimestamp(3));
        NEW."DatumZmeny" := COALESCE(NEW."DatumZmeny", NEW."DatumVytvoreni");
    ELSE
        NEW."FakturaUcetniPolozkaId" := OLD."FakturaUcetniPolozkaId";
        IF NEW."DatumZmeny" IS NOT DISTINCT FROM OLD."DatumZmeny" THEN
            NEW."DatumZmeny" := localtimestamp(3);
        END IF;
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER "DfpFakturyUcetniPolozky_Audit" BEFORE INSERT OR UPDATE ON dbo."DfpFakturyUcetniPolozky"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFakturyUcetniPolozky_Audit"();

CREATE FUNCTION dbo."DfpFakturyRozpoctovePolozky_Audit"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        NEW."FakturaRozpoctovaPolozkaId" := nextval('dbo."DfpFakturyRozpoctovePolozky_Id"');
        NEW."DatumVytvoreni" := COALESCE(NEW."DatumVytvoreni", localtimestamp(3));
        NEW."DatumZmeny" := COALESCE(NEW."DatumZmeny", NEW."DatumVytvoreni");
    ELSE
        NEW."FakturaRozpoctovaPolozkaId" := OLD."FakturaRozpoctovaPolozkaId";
        IF NEW."DatumZmeny" IS NOT DISTINCT FROM OLD."DatumZmeny" THEN
            NEW."DatumZmeny" := localtimestamp(3);
        END IF;
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER "DfpFakturyRozpoctovePolozky_Audit" BEFORE INSERT OR UPDATE ON dbo."DfpFakturyRozpoctovePolozky"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFakturyRozpoctovePolozky_Audit"();

CREATE TABLE dbo."DfpKontaktniAdresy" (
    "KontaktniAdresaGuid" varchar(38) NOT NULL PRIMARY KEY,
    "Osc" smallint NOT NULL,
    "Nazev" varchar(50),
    "Ulice" varchar(30),
    "Obec" varchar(30),
    "Psc" varchar(10),
    "Poznamka" varchar(255),
    "DatumVytvoreni" timestamp(3) DEFAULT localtimestamp(3),
    "DatumPoslednihoPouziti" timestamp(3),
    "PocetPouziti" integer DEFAULT 0,
    "AutomatickyNemazat" boolean DEFAULT false
);
CREATE INDEX "IX_DfpKontaktniAdresy_Osc" ON dbo."DfpKontaktniAdresy" ("Osc");

CREATE TABLE dbo."CfpStrediska" ("StrediskoKod" integer NOT NULL PRIMARY KEY, "Text" varchar(50));
CREATE TABLE dbo."CfpUcty" (
    "UcetKod" varchar(6) NOT NULL PRIMARY KEY,
    "Text" varchar(60),
    "ParagrafKod" varchar(4),
    "RozpoctovaPolozkaKod" varchar(7),
    "AkceKod" varchar(20),
    "NASTROJ" varchar(20),
    "PODKLJEDN" varchar(10),
    "PODMNOZ" varchar(20),
    "UCEL" varchar(20),
    "ZDROJ" varchar(10)
);
CREATE TABLE dbo."CfpParagrafy" ("ParagrafKod" varchar(4) NOT NULL PRIMARY KEY, "Text" varchar(30));
CREATE TABLE dbo."CfpRozpoctovePolozky" ("RozpoctovaPolozkaKod" varchar(7) NOT NULL PRIMARY KEY, "Text" varchar(70));
CREATE TABLE dbo."CfpParagrafyToRozpoctovePolozky" (
    "ParagrafKod" varchar(4) NOT NULL,
    "RozpoctovaPolozkaKod" varchar(7) NOT NULL,
    PRIMARY KEY ("ParagrafKod", "RozpoctovaPolozkaKod")
);
CREATE TABLE dbo."CfpTypyPraci" ("TypPraceKod" varchar(3) NOT NULL PRIMARY KEY, "Text" varchar(50));
CREATE TABLE dbo."CfpRozpoctovePolozkyToTypyPraci" (
    "RozpoctovaPolozkaKod" varchar(7) NOT NULL,
    "TypPraceKod" varchar(3) NOT NULL,
    PRIMARY KEY ("RozpoctovaPolozkaKod", "TypPraceKod")
);
CREATE TABLE dbo."CfpAkce" ("AkceKod" varchar(20) NOT NULL PRIMARY KEY, "Text" varchar(50));
CREATE TABLE dbo."CfpTypyCinnosti" ("TypCinnostiKod" varchar(2) NOT NULL PRIMARY KEY, "Text" varchar(50));
CREATE TABLE dbo."CfpZdrojeFinancovani" ("ZdrojFinancovaniKod" varchar(10) NOT NULL PRIMARY KEY, "Text" varchar(50));
CREATE TABLE dbo."CfpRozpoctoveJednotky" ("RozpoctovaJednotkaKod" integer NOT NULL PRIMARY KEY, "Text" varchar(50));

CREATE TABLE dbo."CZakazkyFaktury" (
    "SystemoveCisloVZ" varchar(20) NOT NULL PRIMARY KEY,
    "TypProVykazy" varchar(20),
    "Cislo" varchar(250),
    "ICOViteznehoDodavatele" varchar(20),
    "NazevViteznehoDodavatele" varchar(500),
    "UPCisloDlouhe" integer,
    "Blocked" integer DEFAULT 0
);

CREATE TABLE dbo."CAdresyUP" (
    "UPCisloDlouhe" integer NOT NULL PRIMARY KEY,
    "UPCislo" smallint,
    "Ulice" varchar(50),
    "PSC" integer,
    "Mesto" varchar(50),
    "MestoKde" varchar(50),
    "Mesto6pad" varchar(50),
    "NazevUPven" varchar(50),
    "Email" varchar(50),
    "Ve" varchar(2),
    "PuvodniUP" varchar(50),
    "UPCisloHlavni" smallint,
    "SERVERUP" varchar(50),
    "UPCisloKraje" smallint,
    "Pro" varchar(3),
    "Utvar" varchar(50),
    "UPCisloSlejvani" smallint,
    "UPCisloSidlo" smallint,
    "ServerDisk" varchar(50)
);
CREATE INDEX "IX_CAdresyUP_UPCislo" ON dbo."CAdresyUP" ("UPCislo");

CREATE TABLE dbo."CPSC" (
    "NazevObce" varchar(50),
    "NazevPosty" varchar(50),
    "KodOkresu" varchar(6),
    "NazevOkresu" varchar(50),
    "Nazev2" varchar(50),
    "PSC" integer
);
CREATE INDEX "IX_CPSC_NazevObce" ON dbo."CPSC" ("NazevObce");

CREATE TABLE dbo."STiskoveSestavy" (
    "ProgramId" integer NOT NULL,
    "TiskovaSestavaId" integer NOT NULL,
    "BLOB" bytea,
    "NazevSestavy" varchar(50),
    PRIMARY KEY ("ProgramId", "TiskovaSestavaId")
);

CREATE TABLE dbo."SVerzeDatabaze" (
    "SVerzeDatabazeId" serial PRIMARY KEY,
    "ProgramId" integer NOT NULL,
    "VerzeDb" varchar(15) NOT NULL,
    "VerzePrg" varchar(15) NOT NULL,
    "DatumACasAktualizece" timestamp(3) NOT NULL DEFAULT localtimestamp(3)
);

CREATE TABLE adresar."T_Zamestnanec_export" (
    "Osc" smallint NOT NULL PRIMARY KEY,
    "TitulPred" varchar(50),
    "Jmeno" varchar(100),
    "Prijmeni" varchar(100),
    "TitulZa" varchar(50),
    "UPCislo" smallint,
    "Funkce" varchar(40),
    "PrimyNadrizeny" smallint,
    "Pracuje" smallint,
    "rowguid" varchar(38),
    "DatumVytvoreni" timestamp(3),
    "AuditorPravo" smallint,
    "CeleJmeno" varchar(250),
    "DepartmentName" varchar(500),
    "DepartmentCode" varchar(6),
    "ZobrazWeb" smallint,
    "FunkceWeb" varchar(100),
    "UserName" varchar(50)
);
CREATE INDEX "IX_T_Zamestnanec_export_UPCislo" ON adresar."T_Zamestnanec_export" ("UPCislo");

CREATE TABLE adresar."T_Zamestnanec" (
    "Osc" smallint NOT NULL PRIMARY KEY,
    "Telefon" bigint,
    "Linka" smallint,
    "Kancelar" varchar(10),
    "Email" varchar(50)
);

CREATE TABLE adresar."T_Utvar" (
    "Nazev" varchar(100),
    "Vedouci" smallint,
    "Adresa_Ulice" varchar(50),
    "Adresa_CP" varchar(50),
    "Adresa_Obec" varchar(50),
    "Adresa_PSC" integer,
    "Telefon1" bigint,
    "Telefon2" bigint,
    "Telefon3" bigint,
    "Telefon4" bigint,
    "Telefon5" bigint,
    "Modem" bigint,
    "Fax" bigint,
    "Email" varchar(100),
    "SpravceSite" smallint,
    "ZastupceSpravceSite" smallint,
    "IP3" smallint,
    "zkratka" varchar(50),
    "NazevUtvaruVen" varchar(100),
    "rowguid" varchar(38) NOT NULL PRIMARY KEY,
    "DatumVytvoreni" timestamp(3),
    "Zastupce" smallint,
    "Poznamka" varchar(1000),
    "UPCisloDlouhe" integer,
    "UPCisloNadrazenyUtvar" integer,
    "ZobrazWeb" smallint,
    "Aktivni" smallint,
    "Typ" varchar(5)
);
CREATE INDEX "IX_T_Utvar_UPCisloDlouhe" ON adresar."T_Utvar" ("UPCisloDlouhe");

INSERT INTO dbo."SVerzeDatabaze" ("ProgramId", "VerzeDb", "VerzePrg") VALUES (37, '1.0.2.0', '1.0.2.2');
