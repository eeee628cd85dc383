object InvoiceForm: TReportForm
  object Lines: TADOTable
    ConnectionString = 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%FOLDER%;'
    TableName = 'lines'
  end
  object LinesSource: TDataSource
    DataSet = Lines
  end
  object Report: TVynReport
    Prompt = False
    SuppressStatus = True
    PixelsPerInch = 96
    object Page: TVynGrouppage
      DataSource = LinesSource
      Head = ReportHeader
      PageHead = PageHeader
      Detail = Detail
      PageFoot = PageFooter
      Foot = ReportFooter
      Description = 'Invoice lines'
      PageSetup.Orientation = poPortrait
      PageSetup.Size = zqCustom
      PageSetup.Height = 5.5
      PageSetup.Width = 8.5
      PageSetup.Destination = destFile
      object HeadLevel: TVynLevel
        IsHeader = True
      end
      object PageHeadLevel: TVynLevel
        IsHeader = True
      end
      object DetailLevel: TVynLevel
      end
      object PageFootLevel: TVynLevel
      end
      object FootLevel: TVynLevel
      end
      object CustomerHeadLevel: TVynLevel
        IsHeader = True
      end
      object CustomerFootLevel: TVynLevel
      end
      object InvoiceHeadLevel: TVynLevel
        IsHeader = True
      end
      object InvoiceFootLevel: TVynLevel
      end
      object Customer: TVynDBVar
        DataSource = LinesSource
        DataField = 'customer'
        UpdateLevel = DetailLevel
      end
      object Invoice: TVynDBVar
        DataSource = LinesSource
        DataField = 'invoice'
        UpdateLevel = DetailLevel
      end
      object Item: TVynDBVar
        DataSource = LinesSource
        DataField = 'item'
        UpdateLevel = DetailLevel
      end
      object Qty: TVynDBVar
        DataSource = LinesSource
        DataField = 'qty'
        UpdateLevel = DetailLevel
      end
      object Amount: TVynDBVar
        DataSource = LinesSource
        DataField = 'amount'
        UpdateLevel = DetailLevel
      end
      object AmountTotal: TVynTotalvar
        Variable = Amount
        UpdateLevel = DetailLevel
      end
      object PageNo: TVynPageVar
        UpdateLevel = PageHeadLevel
      end
      object ReportHeader: TVynBand
        Height = 40
        Updatelevel = HeadLevel
        object Title: TVynTextLabel
          Left = 0
          Top = 4
          Width = 400
          Height = 30
          Caption = 'Invoice lines by customer'
          ParentFont = False
          Font.Height = -20
          Font.Name = 'Arial'
          Font.Style = [fsBold]
        end
      end
      object PageHeader: TVynBand
        Height = 22
        Updatelevel = PageHeadLevel
        BorderType = btUnderLine
        object ItemCaption: TVynTextLabel
          Left = 40
          Top = 2
          Width = 200
          Height = 17
          Caption = 'Item'
        end
        object QtyCaption: TVynTextLabel
          Left = 300
          Top = 2
          Width = 80
          Height = 17
          AlignHorizontal = laRight
          Caption = 'Qty'
        end
        object AmountCaption: TVynTextLabel
          Left = 420
          Top = 2
          Width = 100
          Height = 17
          AlignHorizontal = laRight
          Caption = 'Amount'
        end
      end
      object CustomerHeader: TVynBand
        Height = 24
        Updatelevel = CustomerHeadLevel
        Stretch = True
        KeepTogether = True
        Color = 15263976
        ParentColor = False
        object CustomerName: TVynvarlabel
          Left = 4
          Top = 4
          Width = 300
          Height = 17
          Variable = Customer
        end
      end
      object InvoiceHeader: TVynBand
        Height = 20
        Updatelevel = InvoiceHeadLevel
        object InvoiceNo: TVynvarlabel
          Left = 20
          Top = 2
          Width = 200
          Height = 17
          Variable = Invoice
        end
      end
      object Detail: TVynBand
        Height = 18
        Updatelevel = DetailLevel
        object ItemLabel: TVynvarlabel
          Left = 40
          Top = 0
          Width = 200
          Height = 17
          Variable = Item
        end
        object QtyLabel: TVynvarlabel
          Left = 300
          Top = 0
          Width = 80
          Height = 17
          AlignHorizontal = laRight
          Variable = Qty
        end
        object AmountLabel: TVynvarlabel
          Left = 420
          Top = 0
          Width = 100
          Height = 17
          AlignHorizontal = laRight
          Variable = Amount
          DataFormat.FloatFormat = ffFixed
          DataFormat.Digits = 2
        end
      end
      object InvoiceFooter: TVynBand
        Height = 22
        Updatelevel = InvoiceFootLevel
        object InvoiceTotal: TVynvarlabel
          Left = 420
          Top = 2
          Width = 100
          Height = 17
          AlignHorizontal = laRight
          BorderType = btUnderLine
          Variable = AmountTotal
          DataFormat.FloatFormat = ffFixed
          DataFormat.Digits = 2
        end
      end
      object CustomerFooter: TVynBand
        Height = 24
        Updatelevel = CustomerFootLevel
        object CustomerTotalCaption: TVynTextLabel
          Left = 300
          Top = 4
          Width = 100
          Height = 17
          Caption = 'Customer total'
        end
        object CustomerTotal: TVynvarlabel
          Left = 420
          Top = 4
          Width = 100
          Height = 17
          AlignHorizontal = laRight
          Variable = AmountTotal
          DataFormat.FloatFormat = ffFixed
          DataFormat.Digits = 2
        end
      end
      object PageFooter: TVynBand
        Height = 20
        Updatelevel = PageFootLevel
        object PageCaption: TVynTextLabel
          Left = 440
          Top = 2
          Width = 40
          Height = 17
          Caption = 'Page'
        end
        object PageNumber: TVynvarlabel
          Left = 480
          Top = 2
          Width = 40
          Height = 17
          Variable = PageNo
        end
      end
      object ReportFooter: TVynBand
        Height = 30
        Updatelevel = FootLevel
        BorderType = btSingle
        object GrandCaption: TVynTextLabel
          Left = 300
          Top = 6
          Width = 100
          Height = 17
          Caption = 'Grand total'
        end
        object GrandTotal: TVynvarlabel
          Left = 420
          Top = 6
          Width = 100
          Height = 17
          AlignHorizontal = laRight
          Variable = AmountTotal
          DataFormat.FloatFormat = ffFixed
          DataFormat.Digits = 2
        end
      end
      object ByCustomer: TVynGroup
        Variable = Customer
        Header = CustomerHeader
        Footer = CustomerFooter
        Level = 0
      end
      object ByInvoice: TVynGroup
        Variable = Invoice
        Header = InvoiceHeader
        Footer = InvoiceFooter
        Level = 1
      end
    end
  end
end
