-- Routines of the invoice book (PostgreSQL).
CREATE FUNCTION dbo."NewId"() RETURNS varchar(38) LANGUAGE sql VOLATILE AS $$
    SELECT '{' || upper(gen_random_uuid()::text) || '}'
$$;

-- Full name by a format of the letters P (surname), J (first name), T (title before) and
-- Z (title after); the text between two letters is written only when there is a value on both sides.
CREATE FUNCTION dbo."FGetPlneJmeno"("TitulPred" varchar, "Jmeno" varchar, "Prijmeni" varchar,
                                    "TitulZa" varchar, "Format" varchar)
RETURNS varchar(304) LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    vysledek text := '';
    oddelovac text := '';
    znak text;
    hodnota text;
BEGIN
    FOR i IN 1 .. COALESCE(length("Format"), 0) LOOP
        znak := substr("Format", i, 1);
        hodnota := CASE znak WHEN 'P' THEN "Prijmeni" WHEN 'J' THEN "Jmeno"
                             WHEN 'T' THEN "TitulPred" WHEN 'Z' THEN "TitulZa" END;
        IF znak IN ('P', 'J', 'T', 'Z') THEN
            hodnota := btrim(COALESCE(hodnota, ''));
            IF hodnota <> '' THEN
                IF vysledek <> '' THEN
                    vysledek := vysledek || oddelovac;
                END IF;
                vysledek := vysledek || hodnota;
            END IF;
            oddelovac := '';
        ELSE
            oddelovac := oddelovac || znak;
        END IF;
    END LOOP;
    RETURN left(vysledek, 304);
END $$;

CREATE VIEW dbo."VZamestnanci" AS
SELECT ze."Osc", ze."TitulPred", ze."Jmeno", ze."Prijmeni", ze."TitulZa", ze."UPCislo", ze."Funkce",
       ze."PrimyNadrizeny", ze."Pracuje", ze."rowguid", ze."DatumVytvoreni", ze."AuditorPravo",
       ze."CeleJmeno", ze."DepartmentName", ze."DepartmentCode", ze."ZobrazWeb", ze."FunkceWeb",
       ze."UserName", z."Telefon", z."Linka", z."Kancelar", z."Email",
       CAST(CASE WHEN z."Linka" IS NULL THEN z."Telefon"::text
                 ELSE COALESCE(z."Telefon"::text, '') || ', linka ' || z."Linka"::text END AS varchar(33)) AS "TelefonLinka",
       dbo."FGetPlneJmeno"(ze."TitulPred", ze."Jmeno", ze."Prijmeni", ze."TitulZa", 'P J, T, Z') AS "PlneJmeno"
FROM adresar."T_Zamestnanec_export" ze
LEFT JOIN adresar."T_Zamestnanec" z ON z."Osc" = ze."Osc";

CREATE VIEW dbo."VFaktury" AS
SELECT f.*,
       CAST(vy."PlneJmeno" AS varchar(304)) AS "VyrizovalPlneJmeno",
       CAST(vt."PlneJmeno" AS varchar(304)) AS "VytvorilPlneJmeno",
       CAST(zm."PlneJmeno" AS varchar(304)) AS "ZmenilPlneJmeno",
       (SELECT SUM(u."Castka") FROM dbo."DfpFakturyUcetniPolozky" u
         WHERE u."FakturaGuid" = f."FakturaGuid")::numeric(19,4) AS "UcetniPolozkyCastka",
       (SELECT SUM(r."Castka") FROM dbo."DfpFakturyRozpoctovePolozky" r
         WHERE r."FakturaGuid" = f."FakturaGuid")::numeric(19,4) AS "RozpoctovePolozkyCastka"
FROM dbo."DfpFaktury" f
LEFT JOIN dbo."VZamestnanci" vy ON vy."Osc" = f."VyrizovalOSC"
LEFT JOIN dbo."VZamestnanci" vt ON vt."Osc" = f."VytvorilOSC"
LEFT JOIN dbo."VZamestnanci" zm ON zm."Osc" = f."ZmenilOSC";

CREATE VIEW dbo."VPruvodniListFaktury" AS
SELECT f.*,
       CAST(v."PlneJmeno" AS varchar(304)) AS "VyrizovalPlneJmeno",
       v."TelefonLinka" AS "VyrizovalTelefonLinka",
       v."Email" AS "VyrizovalEMail",
       zak."Cislo" AS "CZakazkyFakturyCislo",
       zak."TypProVykazy" AS "CZakazkyFakturyTypProVykazy",
       (SELECT SUM(u."Castka") FROM dbo."DfpFakturyUcetniPolozky" u
         WHERE u."FakturaGuid" = f."FakturaGuid")::numeric(19,4) AS "UcetniPolozkyCastka",
       (SELECT SUM(r."Castka") FROM dbo."DfpFakturyRozpoctovePolozky" r
         WHERE r."FakturaGuid" = f."FakturaGuid")::numeric(19,4) AS "RozpoctovePolozkyCastka"
FROM dbo."DfpFaktury" f
LEFT JOIN dbo."VZamestnanci" v ON v."Osc" = f."VyrizovalOSC"
LEFT JOIN dbo."CZakazkyFaktury" zak ON zak."SystemoveCisloVZ" = f."SystemoveCisloVZ";

CREATE VIEW dbo."VAdresyUP" AS
SELECT a."UPCisloDlouhe" AS "StrediskoCislo",
       CASE WHEN a."UPCisloDlouhe" % 1000 = 100 THEN 1 ELSE 0 END AS "JeKraj",
       a.*,
       CAST(COALESCE(a."NazevUPven", '') || CASE WHEN COALESCE(a."Mesto", '') <> '' THEN ', ' || a."Mesto" ELSE '' END
            AS varchar(105)) AS "StrediskoNazev"
FROM dbo."CAdresyUP" a;

CREATE FUNCTION dbo."FIDfpGetFaktury"("StrediskoCislo" integer) RETURNS SETOF dbo."VFaktury"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."VFaktury" f WHERE f."StrediskoCislo" = $1 $$;

CREATE FUNCTION dbo."PDfpFakturyResync"("FakturaGuid" varchar) RETURNS SETOF dbo."VFaktury"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."VFaktury" f WHERE f."FakturaGuid" = $1 $$;

CREATE FUNCTION dbo."FIDfpGetFakturyUcetniPolozky"("FakturaGuid" varchar) RETURNS SETOF dbo."DfpFakturyUcetniPolozky"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."DfpFakturyUcetniPolozky" p WHERE p."FakturaGuid" = $1 $$;

CREATE FUNCTION dbo."PDfpFakturyUcetniPolozkyResync"("FakturaUcetniPolozkaGuid" varchar)
RETURNS SETOF dbo."DfpFakturyUcetniPolozky"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."DfpFakturyUcetniPolozky" p WHERE p."FakturaUcetniPolozkaGuid" = $1 $$;

CREATE FUNCTION dbo."FIDfpGetFakturyRozpoctovePolozky"("FakturaGuid" varchar) RETURNS SETOF dbo."DfpFakturyRozpoctovePolozky"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."DfpFakturyRozpoctovePolozky" p WHERE p."FakturaGuid" = $1 $$;

CREATE FUNCTION dbo."PDfpFakturyRozpoctovePolozkyResync"("FakturaRozpoctovaPolozkaGuid" varchar)
RETURNS SETOF dbo."DfpFakturyRozpoctovePolozky"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."DfpFakturyRozpoctovePolozky" p WHERE p."FakturaRozpoctovaPolozkaGuid" = $1 $$;

CREATE FUNCTION dbo."FIDfpGetKontaktniAdresy"("Osc" integer) RETURNS SETOF dbo."DfpKontaktniAdresy"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."DfpKontaktniAdresy" a WHERE a."Osc" = $1 $$;

CREATE FUNCTION dbo."PDfpKontaktniAdresyResync"("KontaktniAdresaGuid" varchar) RETURNS SETOF dbo."DfpKontaktniAdresy"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."DfpKontaktniAdresy" a WHERE a."KontaktniAdresaGuid" = $1 $$;

-- The cost centres a user of a centre may work for: the user of a region's office (a number ending
-- in 100) every centre of the region, any other user the own centre only.
CREATE FUNCTION dbo."PfpNabidkaStredisek"("StrediskoCislo" integer) RETURNS SETOF dbo."VAdresyUP"
LANGUAGE sql STABLE AS $$
    SELECT * FROM dbo."VAdresyUP" a
    WHERE a."UPCisloDlouhe" = $1 OR ($1 % 1000 = 100 AND a."UPCisloDlouhe" / 1000 = $1 / 1000)
    ORDER BY a."UPCisloDlouhe"
$$;

-- Employees working at any centre of the region of the given centre.
CREATE FUNCTION dbo."PfpZamestnanciKraje"("StrediskoCislo" integer) RETURNS SETOF dbo."VZamestnanci"
LANGUAGE sql STABLE AS $$
    SELECT z.* FROM dbo."VZamestnanci" z
    JOIN dbo."CAdresyUP" a ON a."UPCislo" = z."UPCislo"
    WHERE a."UPCisloDlouhe" / 1000 = $1 / 1000
    ORDER BY z."Prijmeni", z."Jmeno", z."TitulPred", z."TitulZa"
$$;

CREATE FUNCTION dbo."FfpGetPlneJmenoZamestnace"("Osc" integer) RETURNS varchar(100)
LANGUAGE sql STABLE AS $$ SELECT left(z."PlneJmeno", 100)::varchar(100) FROM dbo."VZamestnanci" z WHERE z."Osc" = $1 $$;

CREATE FUNCTION dbo."PGetLastVerzeDB"("ProgramId" integer, OUT "VerzeDb" varchar(15), OUT "VerzePrg" varchar(15),
                                      OUT "RETURN_VALUE" integer)
LANGUAGE sql STABLE AS $$
    SELECT v."VerzeDb", v."VerzePrg", 0 FROM dbo."SVerzeDatabaze" v
    WHERE v."ProgramId" = $1
    ORDER BY v."DatumACasAktualizece" DESC, v."SVerzeDatabazeId" DESC
    LIMIT 1
$$;

-- The office of the centre (JeKraj 1 when the centre is the office of its region) and the office of its region.
CREATE FUNCTION dbo."FIAdresyUP"("UPCisloDlouhe" integer) RETURNS SETOF dbo."VAdresyUP"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."VAdresyUP" a WHERE a."UPCisloDlouhe" = $1 $$;

CREATE FUNCTION dbo."FIAdresyUPKraj"("StrediskoCislo" integer) RETURNS SETOF dbo."VAdresyUP"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."VAdresyUP" a WHERE a."UPCisloDlouhe" = $1 / 1000 * 1000 + 100 $$;

-- Cover-sheet candidates: unsent invoices of the centre received since the date whose amount equals
-- the sum of its accounting items and the sum of its budget items.
CREATE FUNCTION dbo."FIPruvodniListFaktury"("StrediskoCislo" integer, "DatumPrijeti" timestamptz)
RETURNS SETOF dbo."VPruvodniListFaktury"
LANGUAGE sql STABLE AS $$
    SELECT * FROM dbo."VPruvodniListFaktury" f
    WHERE f."StrediskoCislo" = $1 AND f."DatumPrijeti" >= $2::timestamp AND f."DatumOdeslani" IS NULL
      AND f."Castka" = f."UcetniPolozkyCastka" AND f."Castka" = f."RozpoctovePolozkyCastka"
    ORDER BY f."StrediskoCislo", f."Cislo"
$$;
