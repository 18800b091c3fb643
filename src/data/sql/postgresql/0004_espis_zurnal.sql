-- Journal of the two-step changes of an invoice in eSpis: "Z" registration pending (committed
-- before zalozitPisemnost, cleared with the write-back of the document's numbers), "R" cancellation
-- pending (committed before zrusitPisemnost, gone with the invoice); when and to which server.
ALTER TABLE dbo."DfpFaktury" ADD COLUMN "ESpisOperace" varchar(1);
ALTER TABLE dbo."DfpFaktury" ADD COLUMN "ESpisOperaceCas" timestamp(3);
ALTER TABLE dbo."DfpFaktury" ADD COLUMN "ESpisOperaceServer" varchar(300);
CREATE INDEX "IX_DfpFaktury_ESpisOperace" ON dbo."DfpFaktury" ("ESpisOperace") WHERE "ESpisOperace" IS NOT NULL;

-- The invoice list and its resync return the new columns: the view is made again over f.*.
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
