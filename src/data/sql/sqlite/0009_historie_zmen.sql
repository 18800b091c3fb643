-- History of the changes of the invoices and their items: one row per changed column. The
-- triggers that write it are temporary ones of each connection (historie.sql), as only those can
-- read who is connected.
CREATE TABLE "DfpHistorieZmen" (
    "HistorieZmenId" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    "Tabulka" VARCHAR(64) NOT NULL,
    "Klic" VARCHAR(38) NOT NULL,
    "FakturaGuid" VARCHAR(38) NOT NULL,
    "Operace" VARCHAR(1) NOT NULL,
    "Sloupec" VARCHAR(64) NOT NULL,
    "StaraHodnota" TEXT,
    "NovaHodnota" TEXT,
    "Osc" INTEGER,
    "Cas" TEXT NOT NULL,
    "VerzeProgramu" VARCHAR(30),
    "DuvodSmazani" TEXT
);
CREATE INDEX "IX_DfpHistorieZmen_Faktura" ON "DfpHistorieZmen" ("FakturaGuid", "HistorieZmenId");

-- Scans attached to an invoice: the file's name, its type found from the content, size, SHA-256,
-- who attached it and when, and the bytes. They go with the invoice.
CREATE TABLE "DfpFakturySkeny" (
    "SkenId" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    "FakturaGuid" VARCHAR(38) NOT NULL REFERENCES "DfpFaktury" ("FakturaGuid") ON DELETE CASCADE,
    "NazevSouboru" VARCHAR(260) NOT NULL,
    "Typ" VARCHAR(50) NOT NULL,
    "Velikost" INTEGER NOT NULL,
    "Sha256" VARCHAR(64) NOT NULL,
    "Osc" INTEGER,
    "Cas" TEXT NOT NULL,
    "Data" BLOB NOT NULL
);
CREATE INDEX "IX_DfpFakturySkeny_Faktura" ON "DfpFakturySkeny" ("FakturaGuid");
CREATE INDEX "IX_DfpFakturySkeny_Sha256" ON "DfpFakturySkeny" ("Sha256");
