-- History of the changes of the invoices and their items: one row per changed column, written by
-- the server. Who changed it comes from the connection (ledvora.osc, set by the program at
-- start-up), with the program's version (ledvora.verze); a deletion carries the reason the clerk
-- gave (ledvora.duvod, for the invoice named by ledvora.duvod_guid). The program only reads and
-- (through the trigger) inserts; the function runs as its owner, so a site may leave the users
-- nothing but SELECT on the table.
CREATE TABLE dbo."DfpHistorieZmen" (
    "HistorieZmenId" bigserial NOT NULL PRIMARY KEY,
    "Tabulka" varchar(64) NOT NULL,
    "Klic" varchar(38) NOT NULL,
    "FakturaGuid" varchar(38) NOT NULL,
    "Operace" char(1) NOT NULL,
    "Sloupec" varchar(64) NOT NULL,
    "StaraHodnota" text,
    "NovaHodnota" text,
    "Osc" integer,
    "Cas" timestamp(3) NOT NULL,
    "VerzeProgramu" varchar(30),
    "DuvodSmazani" text
);
CREATE INDEX "IX_DfpHistorieZmen_Faktura" ON dbo."DfpHistorieZmen" ("FakturaGuid", "HistorieZmenId");

-- TG_ARGV[0]: the key column of the table. Row versions, change times and eSpis journal marks are
-- bookkeeping, not changes.
CREATE FUNCTION dbo."DfpHistorieZmen_Zapis"() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = dbo, pg_temp AS $$
DECLARE
    o jsonb := CASE WHEN TG_OP <> 'INSERT' THEN to_jsonb(OLD) END;
    n jsonb := CASE WHEN TG_OP <> 'DELETE' THEN to_jsonb(NEW) END;
    r jsonb := COALESCE(n, o);
    duvod text;
BEGIN
    IF TG_OP = 'DELETE' AND current_setting('ledvora.duvod_guid', true) = r ->> 'FakturaGuid' THEN
        duvod := NULLIF(current_setting('ledvora.duvod', true), '');
    END IF;
    INSERT INTO dbo."DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota",
                                       "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani")
    SELECT TG_TABLE_NAME, r ->> TG_ARGV[0], r ->> 'FakturaGuid', left(TG_OP, 1), k, o ->> k, n ->> k,
           NULLIF(current_setting('ledvora.osc', true), '')::integer, clock_timestamp()::timestamp(3),
           NULLIF(current_setting('ledvora.verze', true), ''), duvod
      FROM jsonb_object_keys(r) AS k
     WHERE k NOT IN ('Verze', 'DatumZmeny', 'ESpisOperace', 'ESpisOperaceCas', 'ESpisOperaceServer',
                     'UcetniPolozkyCastka', 'RozpoctovePolozkyCastka') -- kept by the item triggers
       AND (o ->> k) IS DISTINCT FROM (n ->> k);
    RETURN NULL;
END $$;

CREATE TRIGGER "DfpFaktury_Historie" AFTER INSERT OR UPDATE OR DELETE ON dbo."DfpFaktury"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpHistorieZmen_Zapis"('FakturaGuid');
CREATE TRIGGER "DfpFakturyUcetniPolozky_Historie" AFTER INSERT OR UPDATE OR DELETE ON dbo."DfpFakturyUcetniPolozky"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpHistorieZmen_Zapis"('FakturaUcetniPolozkaGuid');
CREATE TRIGGER "DfpFakturyRozpoctovePolozky_Historie" AFTER INSERT OR UPDATE OR DELETE ON dbo."DfpFakturyRozpoctovePolozky"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpHistorieZmen_Zapis"('FakturaRozpoctovaPolozkaGuid');

-- Scans attached to an invoice: the file's name, its type found from the content, size, SHA-256,
-- who attached it and when, and the bytes. They go with the invoice.
CREATE TABLE dbo."DfpFakturySkeny" (
    "SkenId" bigserial NOT NULL PRIMARY KEY,
    "FakturaGuid" varchar(38) NOT NULL REFERENCES dbo."DfpFaktury" ("FakturaGuid") ON DELETE CASCADE,
    "NazevSouboru" varchar(260) NOT NULL,
    "Typ" varchar(50) NOT NULL,
    "Velikost" bigint NOT NULL,
    "Sha256" varchar(64) NOT NULL,
    "Osc" integer,
    "Cas" timestamp(3) NOT NULL,
    "Data" bytea NOT NULL
);
CREATE INDEX "IX_DfpFakturySkeny_Faktura" ON dbo."DfpFakturySkeny" ("FakturaGuid");
CREATE INDEX "IX_DfpFakturySkeny_Sha256" ON dbo."DfpFakturySkeny" ("Sha256");
