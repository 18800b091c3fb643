-- Scans outlive their invoice: a deleted invoice's scans stay with its key, the time of the
-- deletion and the registration number it had, for the clerk to open later.
ALTER TABLE dbo."DfpFakturySkeny" DROP CONSTRAINT "DfpFakturySkeny_FakturaGuid_fkey";
ALTER TABLE dbo."DfpFakturySkeny" ADD COLUMN "Smazano" timestamp(3), ADD COLUMN "EvidencniCisloFaktury" varchar(61);
CREATE INDEX "IX_DfpFakturySkeny_Smazano" ON dbo."DfpFakturySkeny" ("Smazano");

CREATE FUNCTION dbo."DfpFaktury_SkenySmazane"() RETURNS trigger LANGUAGE plpgsql
SET search_path = dbo, pg_temp AS $$
BEGIN
    UPDATE dbo."DfpFakturySkeny"
       SET "Smazano" = clock_timestamp()::timestamp(3), "EvidencniCisloFaktury" = OLD."EvidencniCisloFaktury"
     WHERE "FakturaGuid" = OLD."FakturaGuid" AND "Smazano" IS NULL;
    RETURN NULL;
END $$;

CREATE TRIGGER "DfpFaktury_SkenySmazane" AFTER DELETE ON dbo."DfpFaktury"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFaktury_SkenySmazane"();
