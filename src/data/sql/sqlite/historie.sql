-- Per connection: who is connected, and the triggers that write the history of changes with it
-- (a trigger of the book itself cannot read a temporary table). The numbering UPDATE of a new row
-- (its id still null) is where the insert is written, with the numbers the row got; the version
-- UPDATE of a change (its "Verze" moved) writes nothing. Row versions, change times and eSpis
-- journal marks are bookkeeping, not changes.
CREATE TEMP TABLE "HistorieRelace" ("Osc" INTEGER, "VerzeProgramu" TEXT, "DuvodGuid" TEXT, "DuvodSmazani" TEXT);
INSERT INTO temp."HistorieRelace" VALUES (NULL, NULL, NULL, NULL);

CREATE TEMP TRIGGER "DfpFaktury_HistorieVlozeni" AFTER UPDATE ON main."DfpFaktury" FOR EACH ROW
    WHEN OLD."FakturaId" IS NULL AND NEW."FakturaId" IS NOT NULL
BEGIN
    INSERT INTO "DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota", "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani")
    SELECT 'DfpFaktury', NEW."FakturaGuid", NEW."FakturaGuid", 'I', s, o, n,
           (SELECT "Osc" FROM temp."HistorieRelace"), strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
           (SELECT "VerzeProgramu" FROM temp."HistorieRelace"), NULL
    FROM (SELECT 'FakturaGuid' AS s, NULL AS o, CAST(NEW."FakturaGuid" AS TEXT) AS n
        UNION ALL SELECT 'FakturaId', NULL, CAST(NEW."FakturaId" AS TEXT)
        UNION ALL SELECT 'StrediskoCislo', NULL, CAST(NEW."StrediskoCislo" AS TEXT)
        UNION ALL SELECT 'Cislo', NULL, CAST(NEW."Cislo" AS TEXT)
        UNION ALL SELECT 'EvidencniCisloFaktury', NULL, CAST(NEW."EvidencniCisloFaktury" AS TEXT)
        UNION ALL SELECT 'DatumPrijeti', NULL, CAST(NEW."DatumPrijeti" AS TEXT)
        UNION ALL SELECT 'DatumVystaveniFaktury', NULL, CAST(NEW."DatumVystaveniFaktury" AS TEXT)
        UNION ALL SELECT 'DatumSplatnostiFaktury', NULL, CAST(NEW."DatumSplatnostiFaktury" AS TEXT)
        UNION ALL SELECT 'CisloFaktury', NULL, CAST(NEW."CisloFaktury" AS TEXT)
        UNION ALL SELECT 'Dodavatel', NULL, CAST(NEW."Dodavatel" AS TEXT)
        UNION ALL SELECT 'UliceDodavatele', NULL, CAST(NEW."UliceDodavatele" AS TEXT)
        UNION ALL SELECT 'MestoDodavatele', NULL, CAST(NEW."MestoDodavatele" AS TEXT)
        UNION ALL SELECT 'PscDodavatele', NULL, CAST(NEW."PscDodavatele" AS TEXT)
        UNION ALL SELECT 'Ident', NULL, CAST(NEW."Ident" AS TEXT)
        UNION ALL SELECT 'Predmet', NULL, CAST(NEW."Predmet" AS TEXT)
        UNION ALL SELECT 'Castka', NULL, CAST(NEW."Castka" AS TEXT)
        UNION ALL SELECT 'Prilohy', NULL, CAST(NEW."Prilohy" AS TEXT)
        UNION ALL SELECT 'PocetPriloh', NULL, CAST(NEW."PocetPriloh" AS TEXT)
        UNION ALL SELECT 'VyrizovalOSC', NULL, CAST(NEW."VyrizovalOSC" AS TEXT)
        UNION ALL SELECT 'Poznamka', NULL, CAST(NEW."Poznamka" AS TEXT)
        UNION ALL SELECT 'CisloJednaciPosty', NULL, CAST(NEW."CisloJednaciPosty" AS TEXT)
        UNION ALL SELECT 'DokumentSID', NULL, CAST(NEW."DokumentSID" AS TEXT)
        UNION ALL SELECT 'DokumentUID', NULL, CAST(NEW."DokumentUID" AS TEXT)
        UNION ALL SELECT 'CisloVerejneZakazky', NULL, CAST(NEW."CisloVerejneZakazky" AS TEXT)
        UNION ALL SELECT 'SystemoveCisloVZ', NULL, CAST(NEW."SystemoveCisloVZ" AS TEXT)
        UNION ALL SELECT 'CisloObjednavky', NULL, CAST(NEW."CisloObjednavky" AS TEXT)
        UNION ALL SELECT 'CisloAkceISU', NULL, CAST(NEW."CisloAkceISU" AS TEXT)
        UNION ALL SELECT 'CisloSmlouvy', NULL, CAST(NEW."CisloSmlouvy" AS TEXT)
        UNION ALL SELECT 'FakturaObsahujePozastavku', NULL, CAST(NEW."FakturaObsahujePozastavku" AS TEXT)
        UNION ALL SELECT 'DatumOdeslani', NULL, CAST(NEW."DatumOdeslani" AS TEXT)
        UNION ALL SELECT 'DatumVytvoreni', NULL, CAST(NEW."DatumVytvoreni" AS TEXT)
        UNION ALL SELECT 'VytvorilOSC', NULL, CAST(NEW."VytvorilOSC" AS TEXT)
        UNION ALL SELECT 'ZmenilOSC', NULL, CAST(NEW."ZmenilOSC" AS TEXT)
        UNION ALL SELECT 'ProgramId', NULL, CAST(NEW."ProgramId" AS TEXT)) WHERE o IS NOT n;
END;

CREATE TEMP TRIGGER "DfpFaktury_HistorieZmena" AFTER UPDATE ON main."DfpFaktury" FOR EACH ROW
    WHEN OLD."FakturaId" IS NOT NULL AND NEW."Verze" IS OLD."Verze"
BEGIN
    INSERT INTO "DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota", "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani")
    SELECT 'DfpFaktury', NEW."FakturaGuid", NEW."FakturaGuid", 'U', s, o, n,
           (SELECT "Osc" FROM temp."HistorieRelace"), strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
           (SELECT "VerzeProgramu" FROM temp."HistorieRelace"), NULL
    FROM (SELECT 'FakturaGuid' AS s, CAST(OLD."FakturaGuid" AS TEXT) AS o, CAST(NEW."FakturaGuid" AS TEXT) AS n
        UNION ALL SELECT 'FakturaId', CAST(OLD."FakturaId" AS TEXT), CAST(NEW."FakturaId" AS TEXT)
        UNION ALL SELECT 'StrediskoCislo', CAST(OLD."StrediskoCislo" AS TEXT), CAST(NEW."StrediskoCislo" AS TEXT)
        UNION ALL SELECT 'Cislo', CAST(OLD."Cislo" AS TEXT), CAST(NEW."Cislo" AS TEXT)
        UNION ALL SELECT 'EvidencniCisloFaktury', CAST(OLD."EvidencniCisloFaktury" AS TEXT), CAST(NEW."EvidencniCisloFaktury" AS TEXT)
        UNION ALL SELECT 'DatumPrijeti', CAST(OLD."DatumPrijeti" AS TEXT), CAST(NEW."DatumPrijeti" AS TEXT)
        UNION ALL SELECT 'DatumVystaveniFaktury', CAST(OLD."DatumVystaveniFaktury" AS TEXT), CAST(NEW."DatumVystaveniFaktury" AS TEXT)
        UNION ALL SELECT 'DatumSplatnostiFaktury', CAST(OLD."DatumSplatnostiFaktury" AS TEXT), CAST(NEW."DatumSplatnostiFaktury" AS TEXT)
        UNION ALL SELECT 'CisloFaktury', CAST(OLD."CisloFaktury" AS TEXT), CAST(NEW."CisloFaktury" AS TEXT)
        UNION ALL SELECT 'Dodavatel', CAST(OLD."Dodavatel" AS TEXT), CAST(NEW."Dodavatel" AS TEXT)
        UNION ALL SELECT 'UliceDodavatele', CAST(OLD."UliceDodavatele" AS TEXT), CAST(NEW."UliceDodavatele" AS TEXT)
        UNION ALL SELECT 'MestoDodavatele', CAST(OLD."MestoDodavatele" AS TEXT), CAST(NEW."MestoDodavatele" AS TEXT)
        UNION ALL SELECT 'PscDodavatele', CAST(OLD."PscDodavatele" AS TEXT), CAST(NEW."PscDodavatele" AS TEXT)
        UNION ALL SELECT 'Ident', CAST(OLD."Ident" AS TEXT), CAST(NEW."Ident" AS TEXT)
        UNION ALL SELECT 'Predmet', CAST(OLD."Predmet" AS TEXT), CAST(NEW."Predmet" AS TEXT)
        UNION ALL SELECT 'Castka', CAST(OLD."Castka" AS TEXT), CAST(NEW."Castka" AS TEXT)
        UNION ALL SELECT 'Prilohy', CAST(OLD."Prilohy" AS TEXT), CAST(NEW."Prilohy" AS TEXT)
        UNION ALL SELECT 'PocetPriloh', CAST(OLD."PocetPriloh" AS TEXT), CAST(NEW."PocetPriloh" AS TEXT)
        UNION ALL SELECT 'VyrizovalOSC', CAST(OLD."VyrizovalOSC" AS TEXT), CAST(NEW."VyrizovalOSC" AS TEXT)
        UNION ALL SELECT 'Poznamka', CAST(OLD."Poznamka" AS TEXT), CAST(NEW."Poznamka" AS TEXT)
        UNION ALL SELECT 'CisloJednaciPosty', CAST(OLD."CisloJednaciPosty" AS TEXT), CAST(NEW."CisloJednaciPosty" AS TEXT)
        UNION ALL SELECT 'DokumentSID', CAST(OLD."DokumentSID" AS TEXT), CAST(NEW."DokumentSID" AS TEXT)
        UNION ALL SELECT 'DokumentUID', CAST(OLD."DokumentUID" AS TEXT), CAST(NEW."DokumentUID" AS TEXT)
        UNION ALL SELECT 'CisloVerejneZakazky', CAST(OLD."CisloVerejneZakazky" AS TEXT), CAST(NEW."CisloVerejneZakazky" AS TEXT)
        UNION ALL SELECT 'SystemoveCisloVZ', CAST(OLD."SystemoveCisloVZ" AS TEXT), CAST(NEW."SystemoveCisloVZ" AS TEXT)
        UNION ALL SELECT 'CisloObjednavky', CAST(OLD."CisloObjednavky" AS TEXT), CAST(NEW."CisloObjednavky" AS TEXT)
        UNION ALL SELECT 'CisloAkceISU', CAST(OLD."CisloAkceISU" AS TEXT), CAST(NEW."CisloAkceISU" AS TEXT)
        UNION ALL SELECT 'CisloSmlouvy', CAST(OLD."CisloSmlouvy" AS TEXT), CAST(NEW."CisloSmlouvy" AS TEXT)
        UNION ALL SELECT 'FakturaObsahujePozastavku', CAST(OLD."FakturaObsahujePozastavku" AS TEXT), CAST(NEW."FakturaObsahujePozastavku" AS TEXT)
        UNION ALL SELECT 'DatumOdeslani', CAST(OLD."DatumOdeslani" AS TEXT), CAST(NEW."DatumOdeslani" AS TEXT)
        UNION ALL SELECT 'DatumVytvoreni', CAST(OLD."DatumVytvoreni" AS TEXT), CAST(NEW."DatumVytvoreni" AS TEXT)
        UNION ALL SELECT 'VytvorilOSC', CAST(OLD."VytvorilOSC" AS TEXT), CAST(NEW."VytvorilOSC" AS TEXT)
        UNION ALL SELECT 'ZmenilOSC', CAST(OLD."ZmenilOSC" AS TEXT), CAST(NEW."ZmenilOSC" AS TEXT)
        UNION ALL SELECT 'ProgramId', CAST(OLD."ProgramId" AS TEXT), CAST(NEW."ProgramId" AS TEXT)) WHERE o IS NOT n;
END;

CREATE TEMP TRIGGER "DfpFaktury_HistorieSmazani" AFTER DELETE ON main."DfpFaktury" FOR EACH ROW
BEGIN
    INSERT INTO "DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota", "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani")
    SELECT 'DfpFaktury', OLD."FakturaGuid", OLD."FakturaGuid", 'D', s, o, n,
           (SELECT "Osc" FROM temp."HistorieRelace"), strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
           (SELECT "VerzeProgramu" FROM temp."HistorieRelace"), (SELECT "DuvodSmazani" FROM temp."HistorieRelace" WHERE "DuvodGuid" = OLD."FakturaGuid")
    FROM (SELECT 'FakturaGuid' AS s, CAST(OLD."FakturaGuid" AS TEXT) AS o, NULL AS n
        UNION ALL SELECT 'FakturaId', CAST(OLD."FakturaId" AS TEXT), NULL
        UNION ALL SELECT 'StrediskoCislo', CAST(OLD."StrediskoCislo" AS TEXT), NULL
        UNION ALL SELECT 'Cislo', CAST(OLD."Cislo" AS TEXT), NULL
        UNION ALL SELECT 'EvidencniCisloFaktury', CAST(OLD."EvidencniCisloFaktury" AS TEXT), NULL
        UNION ALL SELECT 'DatumPrijeti', CAST(OLD."DatumPrijeti" AS TEXT), NULL
        UNION ALL SELECT 'DatumVystaveniFaktury', CAST(OLD."DatumVystaveniFaktury" AS TEXT), NULL
        UNION ALL SELECT 'DatumSplatnostiFaktury', CAST(OLD."DatumSplatnostiFaktury" AS TEXT), NULL
        UNION ALL SELECT 'CisloFaktury', CAST(OLD."CisloFaktury" AS TEXT), NULL
        UNION ALL SELECT 'Dodavatel', CAST(OLD."Dodavatel" AS TEXT), NULL
        UNION ALL SELECT 'UliceDodavatele', CAST(OLD."UliceDodavatele" AS TEXT), NULL
        UNION ALL SELECT 'MestoDodavatele', CAST(OLD."MestoDodavatele" AS TEXT), NULL
        UNION ALL SELECT 'PscDodavatele', CAST(OLD."PscDodavatele" AS TEXT), NULL
        UNION ALL SELECT 'Ident', CAST(OLD."Ident" AS TEXT), NULL
        UNION ALL SELECT 'Predmet', CAST(OLD."Predmet" AS TEXT), NULL
        UNION ALL SELECT 'Castka', CAST(OLD."Castka" AS TEXT), NULL
        UNION ALL SELECT 'Prilohy', CAST(OLD."Prilohy" AS TEXT), NULL
        UNION ALL SELECT 'PocetPriloh', CAST(OLD."PocetPriloh" AS TEXT), NULL
        UNION ALL SELECT 'VyrizovalOSC', CAST(OLD."VyrizovalOSC" AS TEXT), NULL
        UNION ALL SELECT 'Poznamka', CAST(OLD."Poznamka" AS TEXT), NULL
        UNION ALL SELECT 'CisloJednaciPosty', CAST(OLD."CisloJednaciPosty" AS TEXT), NULL
        UNION ALL SELECT 'DokumentSID', CAST(OLD."DokumentSID" AS TEXT), NULL
        UNION ALL SELECT 'DokumentUID', CAST(OLD."DokumentUID" AS TEXT), NULL
        UNION ALL SELECT 'CisloVerejneZakazky', CAST(OLD."CisloVerejneZakazky" AS TEXT), NULL
        UNION ALL SELECT 'SystemoveCisloVZ', CAST(OLD."SystemoveCisloVZ" AS TEXT), NULL
        UNION ALL SELECT 'CisloObjednavky', CAST(OLD."CisloObjednavky" AS TEXT), NULL
        UNION ALL SELECT 'CisloAkceISU', CAST(OLD."CisloAkceISU" AS TEXT), NULL
        UNION ALL SELECT 'CisloSmlouvy', CAST(OLD."CisloSmlouvy" AS TEXT), NULL
        UNION ALL SELECT 'FakturaObsahujePozastavku', CAST(OLD."FakturaObsahujePozastavku" AS TEXT), NULL
        UNION ALL SELECT 'DatumOdeslani', CAST(OLD."DatumOdeslani" AS TEXT), NULL
        UNION ALL SELECT 'DatumVytvoreni', CAST(OLD."DatumVytvoreni" AS TEXT), NULL
        UNION ALL SELECT 'VytvorilOSC', CAST(OLD."VytvorilOSC" AS TEXT), NULL
        UNION ALL SELECT 'ZmenilOSC', CAST(OLD."ZmenilOSC" AS TEXT), NULL
        UNION ALL SELECT 'ProgramId', CAST(OLD."ProgramId" AS TEXT), NULL) WHERE o IS NOT n;
END;

CREATE TEMP TRIGGER "DfpFakturyUcetniPolozky_HistorieVlozeni" AFTER UPDATE ON main."DfpFakturyUcetniPolozky" FOR EACH ROW
    WHEN OLD."FakturaUcetniPolozkaId" IS NULL AND NEW."FakturaUcetniPolozkaId" IS NOT NULL
BEGIN
    INSERT INTO "DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota", "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani")
    SELECT 'DfpFakturyUcetniPolozky', NEW."FakturaUcetniPolozkaGuid", NEW."FakturaGuid", 'I', s, o, n,
           (SELECT "Osc" FROM temp."HistorieRelace"), strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
           (SELECT "VerzeProgramu" FROM temp."HistorieRelace"), NULL
    FROM (SELECT 'FakturaUcetniPolozkaGuid' AS s, NULL AS o, CAST(NEW."FakturaUcetniPolozkaGuid" AS TEXT) AS n
        UNION ALL SELECT 'FakturaUcetniPolozkaId', NULL, CAST(NEW."FakturaUcetniPolozkaId" AS TEXT)
        UNION ALL SELECT 'FakturaGuid', NULL, CAST(NEW."FakturaGuid" AS TEXT)
        UNION ALL SELECT 'Castka', NULL, CAST(NEW."Castka" AS TEXT)
        UNION ALL SELECT 'StrediskoKod', NULL, CAST(NEW."StrediskoKod" AS TEXT)
        UNION ALL SELECT 'UcetKod', NULL, CAST(NEW."UcetKod" AS TEXT)
        UNION ALL SELECT 'TypCinnostiKod', NULL, CAST(NEW."TypCinnostiKod" AS TEXT)
        UNION ALL SELECT 'MajetekId', NULL, CAST(NEW."MajetekId" AS TEXT)
        UNION ALL SELECT 'ZdrojFinancovaniKod', NULL, CAST(NEW."ZdrojFinancovaniKod" AS TEXT)
        UNION ALL SELECT 'DatumVytvoreni', NULL, CAST(NEW."DatumVytvoreni" AS TEXT)
        UNION ALL SELECT 'VytvorilOSC', NULL, CAST(NEW."VytvorilOSC" AS TEXT)
        UNION ALL SELECT 'ZmenilOSC', NULL, CAST(NEW."ZmenilOSC" AS TEXT)) WHERE o IS NOT n;
END;

CREATE TEMP TRIGGER "DfpFakturyUcetniPolozky_HistorieZmena" AFTER UPDATE ON main."DfpFakturyUcetniPolozky" FOR EACH ROW
    WHEN OLD."FakturaUcetniPolozkaId" IS NOT NULL AND NEW."Verze" IS OLD."Verze"
BEGIN
    INSERT INTO "DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota", "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani")
    SELECT 'DfpFakturyUcetniPolozky', NEW."FakturaUcetniPolozkaGuid", NEW."FakturaGuid", 'U', s, o, n,
           (SELECT "Osc" FROM temp."HistorieRelace"), strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
           (SELECT "VerzeProgramu" FROM temp."HistorieRelace"), NULL
    FROM (SELECT 'FakturaUcetniPolozkaGuid' AS s, CAST(OLD."FakturaUcetniPolozkaGuid" AS TEXT) AS o, CAST(NEW."FakturaUcetniPolozkaGuid" AS TEXT) AS n
        UNION ALL SELECT 'FakturaUcetniPolozkaId', CAST(OLD."FakturaUcetniPolozkaId" AS TEXT), CAST(NEW."FakturaUcetniPolozkaId" AS TEXT)
        UNION ALL SELECT 'FakturaGuid', CAST(OLD."FakturaGuid" AS TEXT), CAST(NEW."FakturaGuid" AS TEXT)
        UNION ALL SELECT 'Castka', CAST(OLD."Castka" AS TEXT), CAST(NEW."Castka" AS TEXT)
        UNION ALL SELECT 'StrediskoKod', CAST(OLD."StrediskoKod" AS TEXT), CAST(NEW."StrediskoKod" AS TEXT)
        UNION ALL SELECT 'UcetKod', CAST(OLD."UcetKod" AS TEXT), CAST(NEW."UcetKod" AS TEXT)
        UNION ALL SELECT 'TypCinnostiKod', CAST(OLD."TypCinnostiKod" AS TEXT), CAST(NEW."TypCinnostiKod" AS TEXT)
        UNION ALL SELECT 'MajetekId', CAST(OLD."MajetekId" AS TEXT), CAST(NEW."MajetekId" AS TEXT)
        UNION ALL SELECT 'ZdrojFinancovaniKod', CAST(OLD."ZdrojFinancovaniKod" AS TEXT), CAST(NEW."ZdrojFinancovaniKod" AS TEXT)
        UNION ALL SELECT 'DatumVytvoreni', CAST(OLD."DatumVytvoreni" AS TEXT), CAST(NEW."DatumVytvoreni" AS TEXT)
        UNION ALL SELECT 'VytvorilOSC', CAST(OLD."VytvorilOSC" AS TEXT), CAST(NEW."VytvorilOSC" AS TEXT)
        UNION ALL SELECT 'ZmenilOSC', CAST(OLD."ZmenilOSC" AS TEXT), CAST(NEW."ZmenilOSC" AS TEXT)) WHERE o IS NOT n;
END;

CREATE TEMP TRIGGER "DfpFakturyUcetniPolozky_HistorieSmazani" AFTER DELETE ON main."DfpFakturyUcetniPolozky" FOR EACH ROW
BEGIN
    INSERT INTO "DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota", "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani")
    SELECT 'DfpFakturyUcetniPolozky', OLD."FakturaUcetniPolozkaGuid", OLD."FakturaGuid", 'D', s, o, n,
           (SELECT "Osc" FROM temp."HistorieRelace"), strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
           (SELECT "VerzeProgramu" FROM temp."HistorieRelace"), (SELECT "DuvodSmazani" FROM temp."HistorieRelace" WHERE "DuvodGuid" = OLD."FakturaGuid")
    FROM (SELECT 'FakturaUcetniPolozkaGuid' AS s, CAST(OLD."FakturaUcetniPolozkaGuid" AS TEXT) AS o, NULL AS n
        UNION ALL SELECT 'FakturaUcetniPolozkaId', CAST(OLD."FakturaUcetniPolozkaId" AS TEXT), NULL
        UNION ALL SELECT 'FakturaGuid', CAST(OLD."FakturaGuid" AS TEXT), NULL
        UNION ALL SELECT 'Castka', CAST(OLD."Castka" AS TEXT), NULL
        UNION ALL SELECT 'StrediskoKod', CAST(OLD."StrediskoKod" AS TEXT), NULL
        UNION ALL SELECT 'UcetKod', CAST(OLD."UcetKod" AS TEXT), NULL
        UNION ALL SELECT 'TypCinnostiKod', CAST(OLD."TypCinnostiKod" AS TEXT), NULL
        UNION ALL SELECT 'MajetekId', CAST(OLD."MajetekId" AS TEXT), NULL
        UNION ALL SELECT 'ZdrojFinancovaniKod', CAST(OLD."ZdrojFinancovaniKod" AS TEXT), NULL
        UNION ALL SELECT 'DatumVytvoreni', CAST(OLD."DatumVytvoreni" AS TEXT), NULL
        UNION ALL SELECT 'VytvorilOSC', CAST(OLD."VytvorilOSC" AS TEXT), NULL
        UNION ALL SELECT 'ZmenilOSC', CAST(OLD."ZmenilOSC" AS TEXT), NULL) WHERE o IS NOT n;
END;

CREATE TEMP TRIGGER "DfpFakturyRozpoctovePolozky_HistorieVlozeni" AFTER UPDATE ON main."DfpFakturyRozpoctovePolozky" FOR EACH ROW
    WHEN OLD."FakturaRozpoctovaPolozkaId" IS NULL AND NEW."FakturaRozpoctovaPolozkaId" IS NOT NULL
BEGIN
    INSERT INTO "DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota", "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani")
    SELECT 'DfpFakturyRozpoctovePolozky', NEW."FakturaRozpoctovaPolozkaGuid", NEW."FakturaGuid", 'I', s, o, n,
           (SELECT "Osc" FROM temp."HistorieRelace"), strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
           (SELECT "VerzeProgramu" FROM temp."HistorieRelace"), NULL
    FROM (SELECT 'FakturaRozpoctovaPolozkaGuid' AS s, NULL AS o, CAST(NEW."FakturaRozpoctovaPolozkaGuid" AS TEXT) AS n
        UNION ALL SELECT 'FakturaRozpoctovaPolozkaId', NULL, CAST(NEW."FakturaRozpoctovaPolozkaId" AS TEXT)
        UNION ALL SELECT 'FakturaGuid', NULL, CAST(NEW."FakturaGuid" AS TEXT)
        UNION ALL SELECT 'Castka', NULL, CAST(NEW."Castka" AS TEXT)
        UNION ALL SELECT 'RozpoctovaJednotkaKod', NULL, CAST(NEW."RozpoctovaJednotkaKod" AS TEXT)
        UNION ALL SELECT 'ParagrafKod', NULL, CAST(NEW."ParagrafKod" AS TEXT)
        UNION ALL SELECT 'RozpoctovaPolozkaKod', NULL, CAST(NEW."RozpoctovaPolozkaKod" AS TEXT)
        UNION ALL SELECT 'AkceKod', NULL, CAST(NEW."AkceKod" AS TEXT)
        UNION ALL SELECT 'TypPraceKod', NULL, CAST(NEW."TypPraceKod" AS TEXT)
        UNION ALL SELECT 'CisloJednaciZPRK', NULL, CAST(NEW."CisloJednaciZPRK" AS TEXT)
        UNION ALL SELECT 'DatumVytvoreni', NULL, CAST(NEW."DatumVytvoreni" AS TEXT)
        UNION ALL SELECT 'VytvorilOSC', NULL, CAST(NEW."VytvorilOSC" AS TEXT)
        UNION ALL SELECT 'ZmenilOSC', NULL, CAST(NEW."ZmenilOSC" AS TEXT)) WHERE o IS NOT n;
END;

CREATE TEMP TRIGGER "DfpFakturyRozpoctovePolozky_HistorieZmena" AFTER UPDATE ON main."DfpFakturyRozpoctovePolozky" FOR EACH ROW
    WHEN OLD."FakturaRozpoctovaPolozkaId" IS NOT NULL AND NEW."Verze" IS OLD."Verze"
BEGIN
    INSERT INTO "DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota", "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani")
    SELECT 'DfpFakturyRozpoctovePolozky', NEW."FakturaRozpoctovaPolozkaGuid", NEW."FakturaGuid", 'U', s, o, n,
           (SELECT "Osc" FROM temp."HistorieRelace"), strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
           (SELECT "VerzeProgramu" FROM temp."HistorieRelace"), NULL
    FROM (SELECT 'FakturaRozpoctovaPolozkaGuid' AS s, CAST(OLD."FakturaRozpoctovaPolozkaGuid" AS TEXT) AS o, CAST(NEW."FakturaRozpoctovaPolozkaGuid" AS TEXT) AS n
        UNION ALL SELECT 'FakturaRozpoctovaPolozkaId', CAST(OLD."FakturaRozpoctovaPolozkaId" AS TEXT), CAST(NEW."FakturaRozpoctovaPolozkaId" AS TEXT)
        UNION ALL SELECT 'FakturaGuid', CAST(OLD."FakturaGuid" AS TEXT), CAST(NEW."FakturaGuid" AS TEXT)
        UNION ALL SELECT 'Castka', CAST(OLD."Castka" AS TEXT), CAST(NEW."Castka" AS TEXT)
        UNION ALL SELECT 'RozpoctovaJednotkaKod', CAST(OLD."RozpoctovaJednotkaKod" AS TEXT), CAST(NEW."RozpoctovaJednotkaKod" AS TEXT)
        UNION ALL SELECT 'ParagrafKod', CAST(OLD."ParagrafKod" AS TEXT), CAST(NEW."ParagrafKod" AS TEXT)
        UNION ALL SELECT 'RozpoctovaPolozkaKod', CAST(OLD."RozpoctovaPolozkaKod" AS TEXT), CAST(NEW."RozpoctovaPolozkaKod" AS TEXT)
        UNION ALL SELECT 'AkceKod', CAST(OLD."AkceKod" AS TEXT), CAST(NEW."AkceKod" AS TEXT)
        UNION ALL SELECT 'TypPraceKod', CAST(OLD."TypPraceKod" AS TEXT), CAST(NEW."TypPraceKod" AS TEXT)
        UNION ALL SELECT 'CisloJednaciZPRK', CAST(OLD."CisloJednaciZPRK" AS TEXT), CAST(NEW."CisloJednaciZPRK" AS TEXT)
        UNION ALL SELECT 'DatumVytvoreni', CAST(OLD."DatumVytvoreni" AS TEXT), CAST(NEW."DatumVytvoreni" AS TEXT)
        UNION ALL SELECT 'VytvorilOSC', CAST(OLD."VytvorilOSC" AS TEXT), CAST(NEW."VytvorilOSC" AS TEXT)
        UNION ALL SELECT 'ZmenilOSC', CAST(OLD."ZmenilOSC" AS TEXT), CAST(NEW."ZmenilOSC" AS TEXT)) WHERE o IS NOT n;
END;

CREATE TEMP TRIGGER "DfpFakturyRozpoctovePolozky_HistorieSmazani" AFTER DELETE ON main."DfpFakturyRozpoctovePolozky" FOR EACH ROW
BEGIN
    INSERT INTO "DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota", "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani")
    SELECT 'DfpFakturyRozpoctovePolozky', OLD."FakturaRozpoctovaPolozkaGuid", OLD."FakturaGuid", 'D', s, o, n,
           (SELECT "Osc" FROM temp."HistorieRelace"), strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'),
           (SELECT "VerzeProgramu" FROM temp."HistorieRelace"), (SELECT "DuvodSmazani" FROM temp."HistorieRelace" WHERE "DuvodGuid" = OLD."FakturaGuid")
    FROM (SELECT 'FakturaRozpoctovaPolozkaGuid' AS s, CAST(OLD."FakturaRozpoctovaPolozkaGuid" AS TEXT) AS o, NULL AS n
        UNION ALL SELECT 'FakturaRozpoctovaPolozkaId', CAST(OLD."FakturaRozpoctovaPolozkaId" AS TEXT), NULL
        UNION ALL SELECT 'FakturaGuid', CAST(OLD."FakturaGuid" AS TEXT), NULL
        UNION ALL SELECT 'Castka', CAST(OLD."Castka" AS TEXT), NULL
        UNION ALL SELECT 'RozpoctovaJednotkaKod', CAST(OLD."RozpoctovaJednotkaKod" AS TEXT), NULL
        UNION ALL SELECT 'ParagrafKod', CAST(OLD."ParagrafKod" AS TEXT), NULL
        UNION ALL SELECT 'RozpoctovaPolozkaKod', CAST(OLD."RozpoctovaPolozkaKod" AS TEXT), NULL
        UNION ALL SELECT 'AkceKod', CAST(OLD."AkceKod" AS TEXT), NULL
        UNION ALL SELECT 'TypPraceKod', CAST(OLD."TypPraceKod" AS TEXT), NULL
        UNION ALL SELECT 'CisloJednaciZPRK', CAST(OLD."CisloJednaciZPRK" AS TEXT), NULL
        UNION ALL SELECT 'DatumVytvoreni', CAST(OLD."DatumVytvoreni" AS TEXT), NULL
        UNION ALL SELECT 'VytvorilOSC', CAST(OLD."VytvorilOSC" AS TEXT), NULL
        UNION ALL SELECT 'ZmenilOSC', CAST(OLD."ZmenilOSC" AS TEXT), NULL) WHERE o IS NOT n;
END;
