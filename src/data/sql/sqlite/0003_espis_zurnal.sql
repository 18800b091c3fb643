-- Journal of the two-step changes of an invoice in eSpis: "Z" registration pending (committed
-- before zalozitPisemnost, cleared with the write-back of the document's numbers), "R" cancellation
-- pending (committed before zrusitPisemnost, gone with the invoice); when and to which server.
ALTER TABLE "DfpFaktury" ADD COLUMN "ESpisOperace" VARCHAR(1);
ALTER TABLE "DfpFaktury" ADD COLUMN "ESpisOperaceCas" TEXT;
ALTER TABLE "DfpFaktury" ADD COLUMN "ESpisOperaceServer" VARCHAR(300);
CREATE INDEX "IX_DfpFaktury_ESpisOperace" ON "DfpFaktury" ("ESpisOperace") WHERE "ESpisOperace" IS NOT NULL;
