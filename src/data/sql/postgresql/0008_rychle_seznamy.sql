-- The sums of the items kept on the invoice row by the item triggers, so that the invoice list
-- reads them without a sub-query per row, and the staff names joined from a plain view.
ALTER TABLE dbo."DfpFaktury" ADD COLUMN "UcetniPolozkyCastka" numeric(19,4);
ALTER TABLE dbo."DfpFaktury" ADD COLUMN "RozpoctovePolozkyCastka" numeric(19,4);

-- A change of the sums alone is no change of the invoice: it neither bumps the version nor meets
-- the lock of a sent invoice (the item triggers check that lock themselves).
DROP TRIGGER "DfpFaktury_Cislovani" ON dbo."DfpFaktury";
DROP TRIGGER "DfpFaktury_Verze" ON dbo."DfpFaktury";

UPDATE dbo."DfpFaktury" f SET
    "UcetniPolozkyCastka" = (SELECT SUM(u."Castka") FROM dbo."DfpFakturyUcetniPolozky" u WHERE u."FakturaGuid" = f."FakturaGuid"),
    "RozpoctovePolozkyCastka" = (SELECT SUM(r."Castka") FROM dbo."DfpFakturyRozpoctovePolozky" r
                                  WHERE r."FakturaGuid" = f."FakturaGuid");

-- Fired in the order of their names, as the two triggers before them.
CREATE TRIGGER "DfpFaktury_Cislovani" BEFORE INSERT ON dbo."DfpFaktury"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFaktury_Cislovani"();
CREATE TRIGGER "DfpFaktury_CislovaniZmena" BEFORE UPDATE ON dbo."DfpFaktury"
    FOR EACH ROW
    WHEN (OLD."UcetniPolozkyCastka" IS NOT DISTINCT FROM NEW."UcetniPolozkyCastka"
          AND OLD."RozpoctovePolozkyCastka" IS NOT DISTINCT FROM NEW."RozpoctovePolozkyCastka")
    EXECUTE FUNCTION dbo."DfpFaktury_Cislovani"();
CREATE TRIGGER "DfpFaktury_Verze" BEFORE INSERT ON dbo."DfpFaktury"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFaktury_Verze"();
CREATE TRIGGER "DfpFaktury_VerzeZmena" BEFORE UPDATE ON dbo."DfpFaktury"
    FOR EACH ROW
    WHEN (OLD."UcetniPolozkyCastka" IS NOT DISTINCT FROM NEW."UcetniPolozkyCastka"
          AND OLD."RozpoctovePolozkyCastka" IS NOT DISTINCT FROM NEW."RozpoctovePolozkyCastka")
    EXECUTE FUNCTION dbo."DfpFaktury_Verze"();

-- Recounts the sum of the changed items' invoices (old and new); none without items. The invoice
-- rows are locked first, so that the recount (a statement of its own, with a fresh snapshot) sees
-- the items another transaction committed while this one waited.
-- The trigger's argument names the sum column; the items are those of the trigger's table.
CREATE FUNCTION dbo."DfpFakturyPolozky_Soucet"() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    stara varchar := CASE WHEN TG_OP <> 'INSERT' THEN OLD."FakturaGuid" END;
    nova varchar := CASE WHEN TG_OP <> 'DELETE' THEN NEW."FakturaGuid" END;
BEGIN
    PERFORM 1 FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" IN (stara, nova) FOR UPDATE;
    EXECUTE format('UPDATE dbo."DfpFaktury" f SET %I = (SELECT SUM(p."Castka") FROM dbo.%I p '
                   'WHERE p."FakturaGuid" = f."FakturaGuid") WHERE f."FakturaGuid" IN ($1, $2)',
                   TG_ARGV[0], TG_TABLE_NAME)
        USING stara, nova;
    RETURN NULL;
END $$;
CREATE TRIGGER "DfpFakturyUcetniPolozky_Soucet" AFTER INSERT OR DELETE OR UPDATE OF "Castka", "FakturaGuid"
    ON dbo."DfpFakturyUcetniPolozky" FOR EACH ROW EXECUTE FUNCTION dbo."DfpFakturyPolozky_Soucet"('UcetniPolozkyCastka');
CREATE TRIGGER "DfpFakturyRozpoctovePolozky_Soucet" AFTER INSERT OR DELETE OR UPDATE OF "Castka", "FakturaGuid"
    ON dbo."DfpFakturyRozpoctovePolozky" FOR EACH ROW EXECUTE FUNCTION dbo."DfpFakturyPolozky_Soucet"('RozpoctovePolozkyCastka');

-- Full names in the program's one format ("P J, T, Z") as a plain expression: the planner keeps it
-- with the staff rows instead of calling a function for every invoice.
CREATE VIEW dbo."VZamestnanciJmena" AS
SELECT n."Osc",
       CAST(CASE WHEN n.n2 <> '' AND n.z <> '' THEN n.n2 || ', ' || n.z ELSE n.n2 || n.z END AS varchar(304)) AS "PlneJmeno"
FROM (
    SELECT m."Osc", m.z, CASE WHEN m.n1 <> '' AND m.t <> '' THEN m.n1 || ', ' || m.t ELSE m.n1 || m.t END AS n2
    FROM (
        SELECT k."Osc", k.t, k.z, CASE WHEN k.p <> '' AND k.j <> '' THEN k.p || ' ' || k.j ELSE k.p || k.j END AS n1
        FROM (
            SELECT ze."Osc", btrim(COALESCE(ze."Prijmeni", '')) AS p, btrim(COALESCE(ze."Jmeno", '')) AS j,
                   btrim(COALESCE(ze."TitulPred", '')) AS t, btrim(COALESCE(ze."TitulZa", '')) AS z
            FROM adresar."T_Zamestnanec_export" ze
        ) k
    ) m
) n;

DROP FUNCTION dbo."FIDfpGetFaktury"(integer);
DROP FUNCTION dbo."PDfpFakturyResync"(varchar);
DROP FUNCTION dbo."FIPruvodniListFaktury"(integer, timestamptz);
DROP VIEW dbo."VFaktury";
DROP VIEW dbo."VPruvodniListFaktury";

CREATE VIEW dbo."VFaktury" AS
SELECT f.*,
       vy."PlneJmeno" AS "VyrizovalPlneJmeno",
       vt."PlneJmeno" AS "VytvorilPlneJmeno",
       zm."PlneJmeno" AS "ZmenilPlneJmeno"
FROM dbo."DfpFaktury" f
LEFT JOIN dbo."VZamestnanciJmena" vy ON vy."Osc" = f."VyrizovalOSC"
LEFT JOIN dbo."VZamestnanciJmena" vt ON vt."Osc" = f."VytvorilOSC"
LEFT JOIN dbo."VZamestnanciJmena" zm ON zm."Osc" = f."ZmenilOSC";

CREATE VIEW dbo."VPruvodniListFaktury" AS
SELECT f.*,
       CAST(v."PlneJmeno" AS varchar(304)) AS "VyrizovalPlneJmeno",
       v."TelefonLinka" AS "VyrizovalTelefonLinka",
       v."Email" AS "VyrizovalEMail",
       zak."Cislo" AS "CZakazkyFakturyCislo",
       zak."TypProVykazy" AS "CZakazkyFakturyTypProVykazy"
FROM dbo."DfpFaktury" f
LEFT JOIN dbo."VZamestnanci" v ON v."Osc" = f."VyrizovalOSC"
LEFT JOIN dbo."CZakazkyFaktury" zak ON zak."SystemoveCisloVZ" = f."SystemoveCisloVZ";

CREATE FUNCTION dbo."FIDfpGetFaktury"("StrediskoCislo" integer) RETURNS SETOF dbo."VFaktury"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."VFaktury" f WHERE f."StrediskoCislo" = $1 $$;

CREATE FUNCTION dbo."PDfpFakturyResync"("FakturaGuid" varchar) RETURNS SETOF dbo."VFaktury"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."VFaktury" f WHERE f."FakturaGuid" = $1 $$;

CREATE FUNCTION dbo."FIPruvodniListFaktury"("StrediskoCislo" integer, "DatumPrijeti" timestamptz)
RETURNS SETOF dbo."VPruvodniListFaktury"
LANGUAGE sql STABLE AS $$
    SELECT * FROM dbo."VPruvodniListFaktury" f
    WHERE f."StrediskoCislo" = $1 AND f."DatumPrijeti" >= $2::timestamp AND f."DatumOdeslani" IS NULL
      AND f."Castka" = f."UcetniPolozkyCastka" AND f."Castka" = f."RozpoctovePolozkyCastka"
    ORDER BY f."StrediskoCislo", f."Cislo"
$$;

-- The interval names the send date as well as the date of receipt.
CREATE INDEX "IX_DfpFaktury_Odeslani" ON dbo."DfpFaktury" ("StrediskoCislo", "DatumOdeslani");
