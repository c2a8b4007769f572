// COMPUTE: one statistic of one attribute over the rows a query selects.
//
//   COMPUTE function attribute FROM relation [WHERE clause]
//
// Functions: COUNT (the rows, nulls included; COU and COUN as well), and
// MIN, MAX, AVE, SUM, named by the first word (four characters) of the item,
// so MINIMUM or AVERAGE are not recognised. AVE and SUM take an INT, REAL or
// DOUBLE attribute of one value; MIN and MAX also take TEXT. Null values
// are left out: SUM of none is 0, AVE, MIN and MAX of none are null (-0-).
// AVE of INT values divides as integers (toward zero).
//
// The report: a line with the function as typed (6 characters) and the
// attribute's name, a line of dashes, and the result from position 7: an
// integer right-aligned in 10 columns, a real in 10 columns, a text in its
// full length.
#pragma once

namespace zel {

struct Context;

// CMPUTE: run by QUERY once it has opened the relation, compiled the WHERE
// clause and found a first row; the search delivers the qualifying rows.
void CMPUTE(Context& ctx);

}  // namespace zel
