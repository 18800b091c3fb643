-- Dates in one stored form, "yyyy-MM-ddTHH:mm:ss.zzz", so that they compare as text with the
-- column bare (and an index serves the comparison); the sums of the items kept on the invoice row
-- by the item triggers, so that the invoice list reads them without a sub-query per row.
ALTER TABLE "DfpFaktury" ADD COLUMN "UcetniPolozkyCastka" REAL;
ALTER TABLE "DfpFaktury" ADD COLUMN "RozpoctovePolozkyCastka" REAL;

-- The invoice trigger leaves out the rewrite (and, from now on, a change of the sums alone): neither
-- is a change of the invoice, so neither bumps its version nor meets the lock of a sent invoice.
DROP TRIGGER "DfpFaktury_Zmena";

UPDATE "DfpFaktury" SET
    "DatumPrijeti" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumPrijeti"), "DatumPrijeti"),
    "DatumVystaveniFaktury" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumVystaveniFaktury"), "DatumVystaveniFaktury"),
    "DatumSplatnostiFaktury" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumSplatnostiFaktury"), "DatumSplatnostiFaktury"),
    "DatumOdeslani" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumOdeslani"), "DatumOdeslani"),
    "DatumVytvoreni" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumVytvoreni"), "DatumVytvoreni"),
    "DatumZmeny" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumZmeny"), "DatumZmeny"),
    "ESpisOperaceCas" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "ESpisOperaceCas"), "ESpisOperaceCas"),
    "UcetniPolozkyCastka" = (SELECT ROUND(SUM(u."Castka"), 4) FROM "DfpFakturyUcetniPolozky" u
                              WHERE u."FakturaGuid" = "DfpFaktury"."FakturaGuid"),
    "RozpoctovePolozkyCastka" = (SELECT ROUND(SUM(r."Castka"), 4) FROM "DfpFakturyRozpoctovePolozky" r
                                  WHERE r."FakturaGuid" = "DfpFaktury"."FakturaGuid");

CREATE TRIGGER "DfpFaktury_Zmena" AFTER UPDATE ON "DfpFaktury" FOR EACH ROW
    WHEN OLD."FakturaId" IS NOT NULL AND NEW."Verze" IS OLD."Verze"
     AND NOT (NEW."UcetniPolozkyCastka" IS NOT OLD."UcetniPolozkyCastka"
              OR NEW."RozpoctovePolozkyCastka" IS NOT OLD."RozpoctovePolozkyCastka")
BEGIN
    SELECT RAISE(ABORT, 'Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).')
     WHERE OLD."DatumOdeslani" IS NOT NULL AND NEW."DatumOdeslani" IS NOT NULL;
    UPDATE "DfpFaktury" SET
        "Verze" = OLD."Verze" + 1,
        "DatumZmeny" = CASE WHEN NEW."DatumZmeny" IS OLD."DatumZmeny"
                            THEN strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime') ELSE NEW."DatumZmeny" END,
        "EvidencniCisloFaktury" = NEW."Cislo" || '/' || NEW."StrediskoCislo"
    WHERE rowid = NEW.rowid;
END;

-- The rewrite of the items is a change of them: their versions go up (their triggers run as usual).
UPDATE "DfpFakturyUcetniPolozky" SET
    "DatumVytvoreni" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumVytvoreni"), "DatumVytvoreni"),
    "DatumZmeny" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumZmeny"), "DatumZmeny"),
    "Verze" = "Verze" + 1
WHERE "DatumVytvoreni" IS NOT strftime('%Y-%m-%dT%H:%M:%f', "DatumVytvoreni")
   OR "DatumZmeny" IS NOT strftime('%Y-%m-%dT%H:%M:%f', "DatumZmeny");
UPDATE "DfpFakturyRozpoctovePolozky" SET
    "DatumVytvoreni" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumVytvoreni"), "DatumVytvoreni"),
    "DatumZmeny" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumZmeny"), "DatumZmeny"),
    "Verze" = "Verze" + 1
WHERE "DatumVytvoreni" IS NOT strftime('%Y-%m-%dT%H:%M:%f', "DatumVytvoreni")
   OR "DatumZmeny" IS NOT strftime('%Y-%m-%dT%H:%M:%f', "DatumZmeny");
UPDATE "DfpKontaktniAdresy" SET
    "DatumVytvoreni" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumVytvoreni"), "DatumVytvoreni"),
    "DatumPoslednihoPouziti" = COALESCE(strftime('%Y-%m-%dT%H:%M:%f', "DatumPoslednihoPouziti"), "DatumPoslednihoPouziti");

-- Sums of the items: recounted for the invoice (old and new) of every changed item. An invoice
-- without items has none (null), as the sum over no rows.
CREATE TRIGGER "DfpFakturyUcetniPolozky_SoucetVlozeni" AFTER INSERT ON "DfpFakturyUcetniPolozky" FOR EACH ROW
BEGIN
    UPDATE "DfpFaktury" SET "UcetniPolozkyCastka" = (SELECT ROUND(SUM(u."Castka"), 4) FROM "DfpFakturyUcetniPolozky" u
                                                      WHERE u."FakturaGuid" = NEW."FakturaGuid")
    WHERE "FakturaGuid" = NEW."FakturaGuid";
END;
CREATE TRIGGER "DfpFakturyUcetniPolozky_SoucetZmena" AFTER UPDATE OF "Castka", "FakturaGuid" ON "DfpFakturyUcetniPolozky"
    FOR EACH ROW
BEGIN
    UPDATE "DfpFaktury" SET "UcetniPolozkyCastka" = (SELECT ROUND(SUM(u."Castka"), 4) FROM "DfpFakturyUcetniPolozky" u
                                                      WHERE u."FakturaGuid" = "DfpFaktury"."FakturaGuid")
    WHERE "FakturaGuid" IN (OLD."FakturaGuid", NEW."FakturaGuid");
END;
CREATE TRIGGER "DfpFakturyUcetniPolozky_SoucetSmazani" AFTER DELETE ON "DfpFakturyUcetniPolozky" FOR EACH ROW
BEGIN
    UPDATE "DfpFaktury" SET "UcetniPolozkyCastka" = (SELECT ROUND(SUM(u."Castka"), 4) FROM "DfpFakturyUcetniPolozky" u
                                                      WHERE u."FakturaGuid" = OLD."FakturaGuid")
    WHERE "FakturaGuid" = OLD."FakturaGuid";
END;
CREATE TRIGGER "DfpFakturyRozpoctovePolozky_SoucetVlozeni" AFTER INSERT ON "DfpFakturyRozpoctovePolozky" FOR EACH ROW
BEGIN
    UPDATE "DfpFaktury" SET "RozpoctovePolozkyCastka" = (SELECT ROUND(SUM(r."Castka"), 4) FROM "DfpFakturyRozpoctovePolozky" r
                                                          WHERE r."FakturaGuid" = NEW."FakturaGuid")
    WHERE "FakturaGuid" = NEW."FakturaGuid";
END;
CREATE TRIGGER "DfpFakturyRozpoctovePolozky_SoucetZmena" AFTER UPDATE OF "Castka", "FakturaGuid" ON "DfpFakturyRozpoctovePolozky"
    FOR EACH ROW
BEGIN
    UPDATE "DfpFaktury" SET "RozpoctovePolozkyCastka" = (SELECT ROUND(SUM(r."Castka"), 4) FROM "DfpFakturyRozpoctovePolozky" r
                                                          WHERE r."FakturaGuid" = "DfpFaktury"."FakturaGuid")
    WHERE "FakturaGuid" IN (OLD."FakturaGuid", NEW."FakturaGuid");
END;
CREATE TRIGGER "DfpFakturyRozpoctovePolozky_SoucetSmazani" AFTER DELETE ON "DfpFakturyRozpoctovePolozky" FOR EACH ROW
BEGIN
    UPDATE "DfpFaktury" SET "RozpoctovePolozkyCastka" = (SELECT ROUND(SUM(r."Castka"), 4) FROM "DfpFakturyRozpoctovePolozky" r
                                                          WHERE r."FakturaGuid" = OLD."FakturaGuid")
    WHERE "FakturaGuid" = OLD."FakturaGuid";
END;

-- The interval names the send date as well as the date of receipt.
CREATE INDEX "IX_DfpFaktury_Odeslani" ON "DfpFaktury" ("StrediskoCislo", "DatumOdeslani");
