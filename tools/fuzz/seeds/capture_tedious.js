// What tedious sends, for capture.py: a login, batches, parameters of every type, a procedure
// by name, a prepared statement, transactions, a reset connection and a cancelled request.
'use strict';

const { Connection, Request, TYPES } = require('tedious');

const config = {
  server: '127.0.0.1',
  authentication: {
    type: 'default',
    options: { userName: process.env.ZELK_TDS_USER, password: process.env.ZELK_TDS_PASSWORD },
  },
  options: {
    port: Number(process.env.ZELK_TDS_PORT),
    database: 'OLM',
    encrypt: false,
    trustServerCertificate: true,
    connectTimeout: 10000,
    requestTimeout: 20000,
  },
};

const run = (connection, method, request) =>
  new Promise((resolve) => {
    const r = request(resolve);
    r.on('error', (e) => process.env.ZELK_CAPTURE_VERBOSE && console.error(e.message));
    connection[method](r);
  });

const sql = (connection, text, params = []) =>
  run(connection, 'execSql', (done) => {
    const r = new Request(text, (err) => {
      if (err && process.env.ZELK_CAPTURE_VERBOSE) console.error(text, err.message);
      done();
    });
    for (const [name, type, value, options] of params) r.addParameter(name, type, value, options);
    return r;
  });

const call = (method, connection, ...args) =>
  new Promise((resolve) => connection[method](() => resolve(), ...args));

async function main() {
  const connection = await new Promise((resolve, reject) => {
    const c = new Connection(config);
    c.on('error', () => {});
    c.connect((err) => (err ? reject(err) : resolve(c)));
  });
  await run(connection, 'execSqlBatch', (done) => new Request('SELECT * FROM kafedra', () => done()));
  const when = new Date(Date.UTC(2026, 11, 13, 10, 15, 7, 250));
  const params = [
    ['i', TYPES.Int, 42], ['b', TYPES.BigInt, '-1099511627776'], ['s', TYPES.SmallInt, -3],
    ['t', TYPES.TinyInt, 255], ['bit', TYPES.Bit, true], ['f', TYPES.Float, 2.5],
    ['r', TYPES.Real, 1.25], ['d', TYPES.Decimal, 12345.6789, { precision: 18, scale: 4 }],
    ['n', TYPES.Numeric, -0.01, { precision: 5, scale: 2 }], ['m', TYPES.Money, 12.3456],
    ['sm', TYPES.SmallMoney, -1.5], ['vc', TYPES.VarChar, 'Петрова'],
    ['nvc', TYPES.NVarChar, 'Петрова А.С.'], ['c', TYPES.Char, 'ab', { length: 4 }],
    ['nc', TYPES.NChar, 'аб', { length: 4 }], ['tx', TYPES.Text, 'text'],
    ['ntx', TYPES.NText, 'текст'], ['vb', TYPES.VarBinary, Buffer.from([0, 1, 255])],
    ['bn', TYPES.Binary, Buffer.from([7, 8, 9, 10]), { length: 4 }],
    ['img', TYPES.Image, Buffer.from([1, 2, 3])],
    ['g', TYPES.UniqueIdentifier, '6F9619FF-8B86-D011-B42D-00C04FC964FF'],
    ['dt', TYPES.DateTime, when], ['sdt', TYPES.SmallDateTime, when],
    ['dd', TYPES.Date, when], ['tm', TYPES.Time, when, { scale: 7 }],
    ['dt2', TYPES.DateTime2, when, { scale: 3 }], ['dto', TYPES.DateTimeOffset, when, { scale: 7 }],
    ['big', TYPES.NVarChar, 'x'.repeat(1200)], ['nul', TYPES.Int, null],
    ['nuls', TYPES.NVarChar, null], ['nulb', TYPES.VarBinary, null],
  ];
  for (const p of params) await sql(connection, `SELECT @${p[0]} AS v`, [p]);
  await sql(connection, 'SELECT t_fio FROM t_fio WHERE id_teacher = @id AND t_fio LIKE @name',
    [['id', TYPES.Int, 1], ['name', TYPES.NVarChar, 'П%']]);
  await run(connection, 'callProcedure', (done) => {
    const r = new Request('SP_zelk_semester', () => done());
    r.addParameter('id_a_year', TYPES.Int, 26);
    r.addParameter('id_w_s', TYPES.Int, 1);
    r.addParameter('id_kafedra', TYPES.Int, 1);
    r.addOutputParameter('out', TYPES.Int, 5);
    return r;
  });
  const prepared = new Request('SELECT @x + 1 AS y', () => {});
  prepared.addParameter('x', TYPES.Int);
  await new Promise((resolve) => {
    prepared.on('prepared', resolve);
    prepared.on('error', resolve);
    connection.prepare(prepared);
  });
  await new Promise((resolve) => {
    prepared.callback = () => resolve();
    connection.execute(prepared, { x: 41 });
  });
  await new Promise((resolve) => {
    prepared.callback = () => resolve();
    connection.unprepare(prepared);
  });
  await call('beginTransaction', connection, 'seedtran');
  await sql(connection, 'SELECT 1');
  await call('saveTransaction', connection, 'point');
  await call('rollbackTransaction', connection, 'point');
  await call('commitTransaction', connection);
  await call('beginTransaction', connection);
  await call('rollbackTransaction', connection);
  await call('reset', connection);
  await sql(connection, 'SELECT 2');
  await new Promise((resolve) => {
    const r = new Request(
      'WITH n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) ' +
        'SELECT i FROM n OPTION (MAXRECURSION 0)',
      () => resolve());
    r.on('row', () => {});
    connection.execSql(r);
    setTimeout(() => connection.cancel(), 50);
  });
  await sql(connection, 'SELECT 3');
  connection.close();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
