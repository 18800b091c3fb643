-- Scans outlive their invoice: a deleted invoice's scans stay with its key, the time of the
-- deletion and the registration number it had, for the clerk to open later. The table is built
-- again without the cascade to the invoice.
CREATE TABLE "DfpFakturySkeny_nova" (
    "SkenId" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    "FakturaGuid" VARCHAR(38) NOT NULL,
    "NazevSouboru" VARCHAR(260) NOT NULL,
    "Typ" VARCHAR(50) NOT NULL,
    "Velikost" INTEGER NOT NULL,
    "Sha256" VARCHAR(64) NOT NULL,
    "Osc" INTEGER,
    "Cas" TEXT NOT NULL,
    "Data" BLOB NOT NULL,
    "Smazano" TEXT,
    "EvidencniCisloFaktury" VARCHAR(61)
);
INSERT INTO "DfpFakturySkeny_nova" ("SkenId", "FakturaGuid", "NazevSouboru", "Typ", "Velikost", "Sha256", "Osc", "Cas", "Data")
    SELECT "SkenId", "FakturaGuid", "NazevSouboru", "Typ", "Velikost", "Sha256", "Osc", "Cas", "Data" FROM "DfpFakturySkeny";
DROP TABLE "DfpFakturySkeny";
ALTER TABLE "DfpFakturySkeny_nova" RENAME TO "DfpFakturySkeny";
CREATE INDEX "IX_DfpFakturySkeny_Faktura" ON "DfpFakturySkeny" ("FakturaGuid");
CREATE INDEX "IX_DfpFakturySkeny_Sha256" ON "DfpFakturySkeny" ("Sha256");
CREATE INDEX "IX_DfpFakturySkeny_Smazano" ON "DfpFakturySkeny" ("Smazano");

CREATE TRIGGER "DfpFaktury_SkenySmazane" AFTER DELETE ON "DfpFaktury" FOR EACH ROW
BEGIN
    UPDATE "DfpFakturySkeny"
       SET "Smazano" = strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
           "EvidencniCisloFaktury" = OLD."EvidencniCisloFaktury"
     WHERE "FakturaGuid" = OLD."FakturaGuid" AND "Smazano" IS NULL;
END;
