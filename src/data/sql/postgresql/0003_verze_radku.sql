-- Row versions of the invoices and their items, and the lock of a sent invoice kept by the server.
-- Every UPDATE adds one to "Verze" (a new row has 1); the program names the version it read in
-- each UPDATE and DELETE. A sent invoice (its "DatumOdeslani" filled) may only have its send date
-- cleared; its items cannot be added, changed or deleted.
ALTER TABLE dbo."DfpFaktury" ADD COLUMN "Verze" integer NOT NULL DEFAULT 1;
ALTER TABLE dbo."DfpFakturyUcetniPolozky" ADD COLUMN "Verze" integer NOT NULL DEFAULT 1;
ALTER TABLE dbo."DfpFakturyRozpoctovePolozky" ADD COLUMN "Verze" integer NOT NULL DEFAULT 1;

CREATE FUNCTION dbo."DfpFaktury_Verze"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        NEW."Verze" := 1;
        RETURN NEW;
    END IF;
    IF OLD."DatumOdeslani" IS NOT NULL AND NEW."DatumOdeslani" IS NOT NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'LV001',
            MESSAGE = 'Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).';
    END IF;
    NEW."Verze" := OLD."Verze" + 1;
    RETURN NEW;
END $$;
CREATE TRIGGER "DfpFaktury_Verze" BEFORE INSERT OR UPDATE ON dbo."DfpFaktury"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFaktury_Verze"();

-- The invoice rows are read FOR SHARE, so that an item cannot slip in while the invoice is being sent.
-- Deleting the invoice itself deletes its items after its own row is gone, so the cascade passes.
CREATE FUNCTION dbo."DfpFakturyPolozky_Verze"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM 1 FROM dbo."DfpFaktury" f
     WHERE f."FakturaGuid" IN (OLD."FakturaGuid", NEW."FakturaGuid") AND f."DatumOdeslani" IS NOT NULL
       FOR SHARE;
    IF FOUND THEN
        RAISE EXCEPTION USING ERRCODE = 'LV001',
            MESSAGE = 'Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).';
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    NEW."Verze" := CASE WHEN TG_OP = 'INSERT' THEN 1 ELSE OLD."Verze" + 1 END;
    RETURN NEW;
END $$;
CREATE TRIGGER "DfpFakturyUcetniPolozky_Verze" BEFORE INSERT OR UPDATE OR DELETE ON dbo."DfpFakturyUcetniPolozky"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFakturyPolozky_Verze"();
CREATE TRIGGER "DfpFakturyRozpoctovePolozky_Verze" BEFORE INSERT OR UPDATE OR DELETE ON dbo."DfpFakturyRozpoctovePolozky"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFakturyPolozky_Verze"();

-- The invoice view took the table's columns when it was made: made again (with the routines that
-- return its rows) so that it carries the version.
DROP FUNCTION dbo."FIDfpGetFaktury"(integer);
DROP FUNCTION dbo."PDfpFakturyResync"(varchar);
DROP VIEW dbo."VFaktury";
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

CREATE FUNCTION dbo."FIDfpGetFaktury"("StrediskoCislo" integer) RETURNS SETOF dbo."VFaktury"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."VFaktury" f WHERE f."StrediskoCislo" = $1 $$;

CREATE FUNCTION dbo."PDfpFakturyResync"("FakturaGuid" varchar) RETURNS SETOF dbo."VFaktury"
LANGUAGE sql STABLE AS $$ SELECT * FROM dbo."VFaktury" f WHERE f."FakturaGuid" = $1 $$;
