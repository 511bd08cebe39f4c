#include "integration/colaboradores/fluxocolaboradores.h"

#include "data/dmdados.h"
#include "data/interacao.h"
#include "data/sistema.h"
#include "device/common/retorno.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

namespace kelvo {

namespace {
const QString kModeloV1 = QStringLiteral("REP");
const QString kModeloV2 = QStringLiteral("REP2");

// Characters 31 to 47 of a status result: the connected device's REP number.
QString numeroDoStatus(const QString &retorno)
{
    return retorno.mid(30, 17);
}

QString mensagemOutroColetor(const QString &numero)
{
    return QStringLiteral(
               "O coletor selecionado é diferente do que está ligado.\rCódigo do REP ligado a serial: ") +
           numero;
}

const QString kOcupado = QStringLiteral("O equipamento está ocupado com outra comunicação.");
} // namespace

FluxoColaboradores::FluxoColaboradores(FabricaMotorColaboradores fabrica, QObject *parent)
    : QObject(parent), m_fabrica(std::move(fabrica)), m_pasta(PastaPrograma())
{
}

FluxoColaboradores::~FluxoColaboradores()
{
    if (m_motor)
        delete m_motor.data();
    if (!m_arquivoLista.isEmpty())
        QFile::remove(m_arquivoLista);
}

bool FluxoColaboradores::carregaColetor(const QString &codigocoletor)
{
    TdmDados &dm = dmDados();
    QSqlQuery q(dm.ConexaoBD());
    q.prepare(QStringLiteral("select * from tbcoletor where codigocoletor = :pcodigocoletor"));
    q.bindValue(QStringLiteral(":pcodigocoletor"), codigocoletor.trimmed());
    if (!q.exec()) {
        erro(q.lastError().text());
        return false;
    }
    if (!q.next()) {
        informa(QStringLiteral("REP não cadastrado: ") + codigocoletor.trimmed());
        return false;
    }
    const QSqlRecord r = q.record();
    ColetorColaboradores c;
    c.idcoletor = r.value(QStringLiteral("idcoletor")).toInt();
    c.codigocoletor = r.value(QStringLiteral("codigocoletor")).toString().trimmed();
    c.descricao = r.value(QStringLiteral("descricao")).toString().trimmed();
    c.modelocoletor = r.value(QStringLiteral("modelocoletor")).toString().trimmed().toUpper();
    c.idempresa = r.value(QStringLiteral("idempresa")).toInt();
    // The new generation works over the serial line only.
    c.parametros = c.modelocoletor == kModeloV2
                       ? parametrosSerial(r.value(QStringLiteral("portaserial")).toInt())
                       : preencheParametros(r);
    if (c.idempresa == 0) {
        informa(QStringLiteral("Receba a empresa deste coletor, antes de continuar"));
        return false;
    }
    if (c.modelocoletor != kModeloV1 && c.modelocoletor != kModeloV2) {
        informa(QStringLiteral("A comunicação com REP do modelo \"") + c.modelocoletor +
                QStringLiteral("\" não está disponível nesta versão."));
        return false;
    }
    m_coletor = c;
    return true;
}

bool FluxoColaboradores::enviar(const QList<ItemEnvioColaborador> &itens)
{
    if (itens.isEmpty() || m_etapa != Etapa::Parado)
        return false;
    m_itens = itens;
    return inicia(Acao::Enviar);
}

bool FluxoColaboradores::receber()
{
    return inicia(Acao::Receber);
}

bool FluxoColaboradores::inicia(Acao acao)
{
    if (m_etapa != Etapa::Parado || m_coletor.idcoletor == 0)
        return false;
    m_motor = m_fabrica ? m_fabrica(m_coletor.modelocoletor, this) : nullptr;
    if (!m_motor)
        return false;
    m_resultado = Resultado();
    m_resultado.acao = acao;
    m_indice = -1;
    connect(m_motor, &MotorREP::terminou, this, &FluxoColaboradores::aoTerminarMotor, Qt::QueuedConnection);
    Q_EMIT motorCriado(m_motor);
    m_etapa = Etapa::Status;
    RetornoComunicacao.clear();
    if (!m_motor->Status(m_coletor.parametros))
        QTimer::singleShot(0, this, [this] { falha(kOcupado); });
    return true;
}

void FluxoColaboradores::aoTerminarMotor()
{
    switch (m_etapa) {
    case Etapa::Status:
        aposStatus();
        break;
    case Etapa::Envio:
        aposEnvio();
        break;
    case Etapa::Leitura:
        aposLeitura();
        break;
    case Etapa::Parado:
        break;
    }
}

void FluxoColaboradores::aposStatus()
{
    const QString r = RetornoComunicacao;
    m_resultado.retorno = r;
    if (!retornoSucesso(r)) {
        falha(MensagemRetorno(r));
        return;
    }
    const QString numero = numeroDoStatus(r);
    if (numero.trimmed() != m_coletor.codigocoletor) {
        falha(mensagemOutroColetor(numero), true);
        return;
    }
    m_resultado.conectou = true;
    if (m_resultado.acao == Acao::Enviar) {
        m_etapa = Etapa::Envio;
        enviaProximo();
        return;
    }
    m_arquivoLista = reservaArquivoListaREP(m_pasta);
    if (m_arquivoLista.isEmpty()) {
        falha(
            QStringLiteral("Não foi possível criar o arquivo da lista de colaboradores do REP na pasta \"") +
            m_pasta + QStringLiteral("\"."));
        return;
    }
    m_etapa = Etapa::Leitura;
    RetornoComunicacao.clear();
    if (!m_motor->LeituraMT(m_coletor.parametros, m_arquivoLista))
        falha(kOcupado);
}

void FluxoColaboradores::enviaProximo()
{
    ++m_indice;
    if (m_indice >= m_itens.size()) {
        conclui(m_resultado.falhas == 0);
        return;
    }
    const ItemEnvioColaborador &c = m_itens.at(m_indice);
    Q_EMIT itemIniciado(m_indice, m_itens.size());
    RetornoComunicacao.clear();
    // The device's badge number is the proximity card number.
    if (!m_motor->EnviaFuncionario(m_coletor.parametros, c.codigo, c.proximidade, c.pis, c.nome, c.acao))
        falha(kOcupado);
}

void FluxoColaboradores::aposEnvio()
{
    const QString r = RetornoComunicacao;
    m_resultado.retorno = r;
    const ItemEnvioColaborador &c = m_itens.at(m_indice);
    bool ok = retornoSucesso(r);
    if (ok) {
        ++m_resultado.enviados;
        // A database failure was shown; the device holds the employee all the same.
        registraEnvio(dmDados(), c.pis, m_coletor.codigocoletor, c.acao);
    } else {
        ++m_resultado.falhas;
    }
    Q_EMIT itemConcluido(m_indice, ok, r);
    enviaProximo();
}

void FluxoColaboradores::aposLeitura()
{
    const QString r = RetornoComunicacao;
    m_resultado.retorno = r;
    if (!retornoSucesso(r)) {
        falha(MensagemRetorno(r));
        return;
    }
    QFile f(m_arquivoLista);
    if (!f.open(QIODevice::ReadOnly)) {
        falha(QStringLiteral("A lista de colaboradores do REP não pôde ser lida (") + f.errorString() +
              QStringLiteral("); os colaboradores deste REP não foram alterados."));
        return;
    }
    const ListaREP lista = interpretaListaREP(f.readAll());
    f.close();
    m_resultado.linhasRecusadas = lista.recusadas.size();
    QString e;
    const bool ok =
        aplicaListaREP(dmDados(), lista, m_coletor.codigocoletor, m_coletor.idempresa, &m_resultado.lista, &e,
                       [this](int n, int total) { Q_EMIT verificando(n, total); });
    QFile::remove(m_arquivoLista);
    m_arquivoLista.clear();
    if (!ok) {
        falha(QStringLiteral("Os colaboradores do REP não foram gravados; nada foi alterado.\rMensagem: ") +
              e);
        return;
    }
    if (!lista.recusadas.isEmpty()) {
        m_resultado.mensagem = QString::number(lista.recusadas.size()) +
                               QStringLiteral(" linha(s) da lista do REP não eram colaboradores e foram "
                                              "ignoradas:\r") +
                               lista.recusadas.mid(0, 10).join(QLatin1Char('\r'));
        avisa(m_resultado.mensagem);
    }
    conclui(true);
}

void FluxoColaboradores::falha(const QString &mensagem, bool comoAviso)
{
    m_resultado.mensagem = mensagem;
    if (comoAviso)
        avisa(mensagem);
    else
        informa(mensagem);
    conclui(false);
}

void FluxoColaboradores::conclui(bool sucesso)
{
    m_resultado.sucesso = sucesso;
    m_etapa = Etapa::Parado;
    if (!m_arquivoLista.isEmpty()) {
        QFile::remove(m_arquivoLista);
        m_arquivoLista.clear();
    }
    if (m_motor) {
        m_motor->disconnect(this);
        m_motor->deleteLater();
        m_motor = nullptr;
    }
    Q_EMIT concluida();
}

} // namespace kelvo
