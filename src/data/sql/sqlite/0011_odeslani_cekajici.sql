-- An invoice whose change in eSpis is still pending (its journal mark set) is not sent: the book
-- refuses its send date until the mark is gone, so that the write-back of the eSpis numbers never
-- meets the lock of a sent invoice.
CREATE TRIGGER "DfpFaktury_OdeslaniCekajici" BEFORE UPDATE OF "DatumOdeslani", "ESpisOperace" ON "DfpFaktury"
    FOR EACH ROW
    WHEN OLD."DatumOdeslani" IS NULL AND NEW."DatumOdeslani" IS NOT NULL AND NEW."ESpisOperace" IS NOT NULL
BEGIN
    SELECT RAISE(ABORT, 'Fakturu nelze označit jako odeslanou, protože čeká na dokončení práce s eSpisem (založení nebo zrušení písemnosti).');
END;
CREATE TRIGGER "DfpFaktury_OdeslaniCekajiciVlozeni" BEFORE INSERT ON "DfpFaktury" FOR EACH ROW
    WHEN NEW."DatumOdeslani" IS NOT NULL AND NEW."ESpisOperace" IS NOT NULL
BEGIN
    SELECT RAISE(ABORT, 'Fakturu nelze označit jako odeslanou, protože čeká na dokončení práce s eSpisem (založení nebo zrušení písemnosti).');
END;
