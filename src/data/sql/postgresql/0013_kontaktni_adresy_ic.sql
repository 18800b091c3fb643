-- A saved address keeps the supplier's IČ, DIČ and bank account. Postal codes are kept in the
-- five-digit form the postal-code table has, so that "337 01" and "33701" are one address.
ALTER TABLE dbo."DfpKontaktniAdresy" ADD COLUMN "Ident" varchar(50), ADD COLUMN "Dic" varchar(20),
    ADD COLUMN "CisloUctu" varchar(50);
UPDATE dbo."DfpKontaktniAdresy" SET "Psc" = replace("Psc", ' ', '')
WHERE "Psc" LIKE '% %' AND replace("Psc", ' ', '') ~ '^[0-9]{5}$';
