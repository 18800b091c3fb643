-- Completion of the supplier looks up a user's saved names by their beginning.
CREATE INDEX "IX_DfpKontaktniAdresy_OscNazev" ON "DfpKontaktniAdresy" ("Osc", "Nazev", "Obec", "Ulice", "Psc");
