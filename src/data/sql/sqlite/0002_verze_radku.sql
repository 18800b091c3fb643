-- Row versions of the invoices and their items, and the lock of a sent invoice kept by the server.
-- Every UPDATE adds one to "Verze" (a new row has 1); the program names the version it read in
-- each UPDATE and DELETE. A sent invoice (its "DatumOdeslani" filled) may only have its send date
-- cleared; its items cannot be added, changed or deleted.
ALTER TABLE "DfpFaktury" ADD COLUMN "Verze" INTEGER NOT NULL DEFAULT 1;
ALTER TABLE "DfpFakturyUcetniPolozky" ADD COLUMN "Verze" INTEGER NOT NULL DEFAULT 1;
ALTER TABLE "DfpFakturyRozpoctovePolozky" ADD COLUMN "Verze" INTEGER NOT NULL DEFAULT 1;

-- One trigger per table does the audit and the version, so that its own UPDATE fires nothing else.
-- The numbering UPDATE of an insert (FakturaId still null) is not a change of the row.
DROP TRIGGER "DfpFaktury_Zmena";
CREATE TRIGGER "DfpFaktury_Zmena" AFTER UPDATE ON "DfpFaktury" FOR EACH ROW
    WHEN OLD."FakturaId" IS NOT NULL AND NEW."Verze" IS OLD."Verze"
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

DROP TRIGGER "DfpFakturyUcetniPolozky_Zmena";
CREATE TRIGGER "DfpFakturyUcetniPolozky_Zmena" AFTER UPDATE ON "DfpFakturyUcetniPolozky" FOR EACH ROW
    WHEN OLD."FakturaUcetniPolozkaId" IS NOT NULL AND NEW."Verze" IS OLD."Verze"
BEGIN
    SELECT RAISE(ABORT, 'Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).')
     WHERE EXISTS (SELECT 1 FROM "DfpFaktury" f WHERE f."FakturaGuid" IN (OLD."FakturaGuid", NEW."FakturaGuid")
                   AND f."DatumOdeslani" IS NOT NULL);
    UPDATE "DfpFakturyUcetniPolozky" SET
        "Verze" = OLD."Verze" + 1,
        "DatumZmeny" = CASE WHEN NEW."DatumZmeny" IS OLD."DatumZmeny"
                            THEN strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime') ELSE NEW."DatumZmeny" END
    WHERE rowid = NEW.rowid;
END;

DROP TRIGGER "DfpFakturyRozpoctovePolozky_Zmena";
CREATE TRIGGER "DfpFakturyRozpoctovePolozky_Zmena" AFTER UPDATE ON "DfpFakturyRozpoctovePolozky" FOR EACH ROW
    WHEN OLD."FakturaRozpoctovaPolozkaId" IS NOT NULL AND NEW."Verze" IS OLD."Verze"
BEGIN
    SELECT RAISE(ABORT, 'Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).')
     WHERE EXISTS (SELECT 1 FROM "DfpFaktury" f WHERE f."FakturaGuid" IN (OLD."FakturaGuid", NEW."FakturaGuid")
                   AND f."DatumOdeslani" IS NOT NULL);
    UPDATE "DfpFakturyRozpoctovePolozky" SET
        "Verze" = OLD."Verze" + 1,
        "DatumZmeny" = CASE WHEN NEW."DatumZmeny" IS OLD."DatumZmeny"
                            THEN strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime') ELSE NEW."DatumZmeny" END
    WHERE rowid = NEW.rowid;
END;

-- New and deleted items of a sent invoice. Deleting the invoice itself deletes its items after
-- its own row is gone, so the cascade passes.
CREATE TRIGGER "DfpFakturyUcetniPolozky_OdeslanaVlozeni" BEFORE INSERT ON "DfpFakturyUcetniPolozky" FOR EACH ROW
    WHEN EXISTS (SELECT 1 FROM "DfpFaktury" f WHERE f."FakturaGuid" = NEW."FakturaGuid" AND f."DatumOdeslani" IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).');
END;
CREATE TRIGGER "DfpFakturyUcetniPolozky_OdeslanaSmazani" BEFORE DELETE ON "DfpFakturyUcetniPolozky" FOR EACH ROW
    WHEN EXISTS (SELECT 1 FROM "DfpFaktury" f WHERE f."FakturaGuid" = OLD."FakturaGuid" AND f."DatumOdeslani" IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).');
END;
CREATE TRIGGER "DfpFakturyRozpoctovePolozky_OdeslanaVlozeni" BEFORE INSERT ON "DfpFakturyRozpoctovePolozky" FOR EACH ROW
    WHEN EXISTS (SELECT 1 FROM "DfpFaktury" f WHERE f."FakturaGuid" = NEW."FakturaGuid" AND f."DatumOdeslani" IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).');
END;
CREATE TRIGGER "DfpFakturyRozpoctovePolozky_OdeslanaSmazani" BEFORE DELETE ON "DfpFakturyRozpoctovePolozky" FOR EACH ROW
    WHEN EXISTS (SELECT 1 FROM "DfpFaktury" f WHERE f."FakturaGuid" = OLD."FakturaGuid" AND f."DatumOdeslani" IS NOT NULL)
BEGIN
    SELECT RAISE(ABORT, 'Fakturu nelze upravovat, protože už byla odeslána (má vyplněno Datum odeslání).');
END;
