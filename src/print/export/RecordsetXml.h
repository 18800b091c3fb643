#pragma once

#include <QIODevice>
#include <functional>

class TDataSet;

// Writes the rows of a dataset in the XML that ADO writes when a recordset is saved as XML
// (adPersistXML), which other programs read:
//
//   <xml xmlns:s='uuid:BDC6E3F0-…' xmlns:dt='uuid:C2F41010-…' xmlns:rs='urn:schemas-microsoft-com:rowset'
//        xmlns:z='#RowsetSchema'>
//   <s:Schema id='RowsetSchema'>
//     <s:ElementType name='row' content='eltOnly' …>
//       <s:AttributeType name='Castka' rs:number='15' …>
//         <s:datatype dt:type='number' rs:dbtype='currency' dt:maxLength='8' …/>
//       </s:AttributeType> …
//       <s:extends type='rs:rowbase'/>
//     </s:ElementType>
//   </s:Schema>
//   <rs:data>
//     <z:row Castka='250.5' Dodavatel='O&#x27;Brien s.r.o.' …/>
//   </rs:data>
//   </xml>
//
// One attribute per data field (lookup and calculated fields are the program's, not the
// recordset's); a null value leaves its attribute out. Values: integers as digits, money with a
// dot and at most four places, floats in their shortest form, dates as yyyy-mm-ddThh:mm:ss
// (with .mmm when the milliseconds are not 0), booleans True/False, text as UTF-8 with & < > ' "
// tab CR LF as character references. A field name that is no XML name is written as c<n> with
// the real name in rs:name. Lines end in CR LF. The rows are those the dataset shows, in its order.
namespace RecordsetXml {

// Told every 1000 rows and at the end; may throw (EAbort) to stop the writing.
using Progress = std::function<void(int done, int total)>;

void write(const TDataSet &ds, QIODevice &out, const Progress &progress = {});

} // namespace RecordsetXml
