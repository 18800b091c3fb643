-- Completion of the supplier looks up a user's saved names by their beginning: a range of code
-- points, so the name is indexed in the "C" collation whatever the database's collation is.
CREATE INDEX "IX_DfpKontaktniAdresy_OscNazev"
    ON dbo."DfpKontaktniAdresy" ("Osc", "Nazev" COLLATE "C", "Obec", "Ulice", "Psc");
