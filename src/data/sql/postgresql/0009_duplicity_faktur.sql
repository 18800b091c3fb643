-- An invoice entered twice is looked for in the whole region by the supplier's IČ with the
-- invoice number, or with the date of issue (and the amount).
CREATE INDEX "IX_DfpFaktury_IdentCislo" ON dbo."DfpFaktury" ("Ident", "CisloFaktury");
CREATE INDEX "IX_DfpFaktury_IdentVystaveni" ON dbo."DfpFaktury" ("Ident", "DatumVystaveniFaktury");
