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
