-- Routines of the invoice book as temporary views of each connection (they join the attached
-- staff directory, which only temporary views may do).
CREATE TEMP VIEW "VZamestnanci" AS
SELECT n.*,
       CASE WHEN n2 <> '' AND z <> '' THEN n2 || ', ' || z ELSE n2 || z END AS "PlneJmeno"
FROM (
    SELECT n.*, CASE WHEN n1 <> '' AND t <> '' THEN n1 || ', ' || t ELSE n1 || t END AS n2
    FROM (
        SELECT n.*, CASE WHEN p <> '' AND j <> '' THEN p || ' ' || j ELSE p || j END AS n1
        FROM (
            SELECT ze."Osc", ze."TitulPred", ze."Jmeno", ze."Prijmeni", ze."TitulZa", ze."UPCislo", ze."Funkce",
                   ze."PrimyNadrizeny", ze."Pracuje", ze."rowguid", ze."DatumVytvoreni", ze."AuditorPravo",
                   ze."CeleJmeno", ze."DepartmentName", ze."DepartmentCode", ze."ZobrazWeb", ze."FunkceWeb",
                   ze."UserName", z."Telefon", z."Linka", z."Kancelar", z."Email",
                   CASE WHEN z."Linka" IS NULL THEN CAST(z."Telefon" AS TEXT)
                        ELSE COALESCE(CAST(z."Telefon" AS TEXT), '') || ', linka ' || CAST(z."Linka" AS TEXT)
                   END AS "TelefonLinka",
                   TRIM(COALESCE(ze."Prijmeni", '')) AS p, TRIM(COALESCE(ze."Jmeno", '')) AS j,
                   TRIM(COALESCE(ze."TitulPred", '')) AS t, TRIM(COALESCE(ze."TitulZa", '')) AS z
            FROM "adresar"."T_Zamestnanec_export" ze
            LEFT JOIN "adresar"."T_Zamestnanec" z ON z."Osc" = ze."Osc"
        ) n
    ) n
) n;

-- The sums of the items are columns of the invoice row (kept by the item triggers); the three
-- names come from the staff list, which the engine reads once per query and looks up in for
-- every invoice (a join lets the planner scan the list again for every invoice of a range).
CREATE TEMP VIEW "FIDfpGetFaktury" AS
WITH jmena AS MATERIALIZED (SELECT "Osc", "PlneJmeno" FROM "VZamestnanci")
SELECT f.*,
       (SELECT "PlneJmeno" FROM jmena WHERE jmena."Osc" = f."VyrizovalOSC") AS "VyrizovalPlneJmeno",
       (SELECT "PlneJmeno" FROM jmena WHERE jmena."Osc" = f."VytvorilOSC") AS "VytvorilPlneJmeno",
       (SELECT "PlneJmeno" FROM jmena WHERE jmena."Osc" = f."ZmenilOSC") AS "ZmenilPlneJmeno"
FROM "DfpFaktury" f;

CREATE TEMP VIEW "VPruvodniListFaktury" AS
SELECT f.*,
       v."PlneJmeno" AS "VyrizovalPlneJmeno",
       v."TelefonLinka" AS "VyrizovalTelefonLinka",
       v."Email" AS "VyrizovalEMail",
       zak."Cislo" AS "CZakazkyFakturyCislo",
       zak."TypProVykazy" AS "CZakazkyFakturyTypProVykazy"
FROM "DfpFaktury" f
LEFT JOIN "VZamestnanci" v ON v."Osc" = f."VyrizovalOSC"
LEFT JOIN "CZakazkyFaktury" zak ON zak."SystemoveCisloVZ" = f."SystemoveCisloVZ";

CREATE TEMP VIEW "VAdresyUP" AS
SELECT a."UPCisloDlouhe" AS "StrediskoCislo",
       CASE WHEN a."UPCisloDlouhe" % 1000 = 100 THEN 1 ELSE 0 END AS "JeKraj",
       a.*,
       SUBSTR(COALESCE(a."NazevUPven", '') || CASE WHEN COALESCE(a."Mesto", '') <> '' THEN ', ' || a."Mesto" ELSE '' END,
              1, 105) AS "StrediskoNazev"
FROM "CAdresyUP" a;
