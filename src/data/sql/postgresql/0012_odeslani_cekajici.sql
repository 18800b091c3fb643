-- An invoice whose change in eSpis is still pending (its journal mark set) is not sent: the book
-- refuses its send date until the mark is gone, so that the write-back of the eSpis numbers never
-- meets the lock of a sent invoice; the cover-sheet wizard does not offer it, and the invoices it
-- leaves out for that reason are listed by a routine of their own.
CREATE FUNCTION dbo."DfpFaktury_OdeslaniCekajici"() RETURNS trigger LANGUAGE plpgsql
SET search_path = dbo, pg_temp AS $$
BEGIN
    IF NEW."DatumOdeslani" IS NOT NULL AND NEW."ESpisOperace" IS NOT NULL
       AND (TG_OP = 'INSERT' OR OLD."DatumOdeslani" IS NULL) THEN
        RAISE EXCEPTION USING ERRCODE = 'LV002',
            MESSAGE = 'Fakturu nelze označit jako odeslanou, protože čeká na dokončení práce s eSpisem (založení nebo zrušení písemnosti).';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER "DfpFaktury_OdeslaniCekajici" BEFORE INSERT OR UPDATE OF "DatumOdeslani", "ESpisOperace" ON dbo."DfpFaktury"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFaktury_OdeslaniCekajici"();

CREATE OR REPLACE FUNCTION dbo."FIPruvodniListFaktury"("StrediskoCislo" integer, "DatumPrijeti" timestamptz)
RETURNS SETOF dbo."VPruvodniListFaktury"
LANGUAGE sql STABLE AS $$
    SELECT * FROM dbo."VPruvodniListFaktury" f
    WHERE f."StrediskoCislo" = $1 AND f."DatumPrijeti" >= $2::timestamp AND f."DatumOdeslani" IS NULL
      AND f."Castka" = f."UcetniPolozkyCastka" AND f."Castka" = f."RozpoctovePolozkyCastka"
      AND f."ESpisOperace" IS NULL
    ORDER BY f."StrediskoCislo", f."Cislo"
$$;

-- The invoices that would be candidates but for their pending change in eSpis.
CREATE FUNCTION dbo."FIPruvodniListFakturyCekajici"("StrediskoCislo" integer, "DatumPrijeti" timestamptz)
RETURNS SETOF dbo."VPruvodniListFaktury"
LANGUAGE sql STABLE AS $$
    SELECT * FROM dbo."VPruvodniListFaktury" f
    WHERE f."StrediskoCislo" = $1 AND f."DatumPrijeti" >= $2::timestamp AND f."DatumOdeslani" IS NULL
      AND f."Castka" = f."UcetniPolozkyCastka" AND f."Castka" = f."RozpoctovePolozkyCastka"
      AND f."ESpisOperace" IS NOT NULL
    ORDER BY f."StrediskoCislo", f."Cislo"
$$;
